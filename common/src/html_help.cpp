#include "orin/common/html_help.h"

#include <filesystem>

#include "orin/platform/process.h"

namespace fs = std::filesystem;

namespace orin::common {

std::string helpTopicPage(const std::string& helpPath, std::string_view topic) {
  if (helpPath.empty()) return {};
  std::string page(topic);
  if (page.starts_with("::")) page.erase(0, 2);
  while (!page.empty() && (page.front() == '/' || page.front() == '\\')) page.erase(0, 1);
  if (page.empty() || page.find("..") != std::string::npos) return {};

  std::error_code ec;
  fs::path folder(helpPath);
  if (fs::is_regular_file(folder, ec)) folder = folder.parent_path();
  const fs::path file = folder / page;
  return fs::is_regular_file(file, ec) ? file.string() : std::string();
}

bool openHelpTopic(const std::string& helpPath, std::string_view topic) {
  const std::string page = helpTopicPage(helpPath, topic);
  return !page.empty() && platform::shellExecuteOpen(page);
}

}  // namespace orin::common
