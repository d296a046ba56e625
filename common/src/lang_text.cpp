/*
 * Reads named texts from one section of a language file through the platform's profile reader;
 * each call to text() reads the file again.
 */
#include "orin/common/lang_text.h"

#include <filesystem>
#include <vector>

#include "orin/platform/library.h"
#include "orin/platform/profile.h"

namespace orin::common {

namespace {
// The programs read language texts into a buffer of this size.
constexpr uint32_t kTextBufferSize = 1300;
}  // namespace

LangText::LangText(std::string filePath, std::string section)
    : filePath_(std::move(filePath)), section_(std::move(section)) {}

std::string LangText::besideProgram(const std::string& fileName) {
  return (std::filesystem::path(platform::programDir()) / fileName).string();
}

bool LangText::fileExists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(filePath_, ec);
}

QString LangText::text(std::string_view name) const {
  // The buffer is zero-filled and the default is "", so a missing name or file comes back as an
  // empty QString.
  std::vector<char> buffer(kTextBufferSize, '\0');
  const std::string key(name);
  platform::GetPrivateProfileString(section_.c_str(), key.c_str(), "", buffer.data(),
                                    kTextBufferSize, filePath_.c_str());
  // The bytes are taken as UTF-8.
  return QString::fromUtf8(buffer.data());
}

}  // namespace orin::common
