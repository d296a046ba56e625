/*
 * Turns a help topic into a page file inside the help folder and opens it with the platform's open
 * handler. helpTopicPage does the checking and returns an empty string when the topic is refused
 * or not found. openHelpTopic and showHelpTopic both go through it, and showHelpTopic also
 * explains any failure in a message box.
 */
#include "orin/common/html_help.h"

#include <filesystem>

#include "orin/common/message_box.h"
#include "orin/common/win_messages.h"
#include "orin/platform/process.h"

namespace fs = std::filesystem;

namespace orin::common {

std::string helpTopicPage(const std::string& helpPath, std::string_view topic) {
  if (helpPath.empty()) return {};
  std::string page(topic);
  if (page.starts_with("::")) page.erase(0, 2);
  while (!page.empty() && (page.front() == '/' || page.front() == '\\')) page.erase(0, 1);
  // After the prefix and leading slashes go, "::/guide/start.htm" becomes "guide/start.htm". Any
  // "..", as in "../x", is refused, which keeps the page inside the help folder.
  if (page.empty() || page.find("..") != std::string::npos) return {};

  std::error_code ec;
  fs::path folder(helpPath);
  // helpPath may name a file in the folder or the folder itself; a file is replaced by its parent
  // before the page is joined on.
  if (fs::is_regular_file(folder, ec)) folder = folder.parent_path();
  const fs::path file = folder / page;
  return fs::is_regular_file(file, ec) ? file.string() : std::string();
}

bool openHelpTopic(const std::string& helpPath, std::string_view topic) {
  const std::string page = helpTopicPage(helpPath, topic);
  return !page.empty() && platform::shellExecuteOpen(page);
}

bool showHelpTopic(const std::string& helpPath, std::string_view topic, const QString& caption,
                   QWidget* owner) {
  const std::string page = helpTopicPage(helpPath, topic);
  if (!page.empty() && platform::shellExecuteOpen(page)) return true;
  // An empty page means the topic was refused or has no file. A non-empty one means the file
  // exists but opening it failed, so the text points at the missing browser instead.
  const QString text =
      page.empty()
          ? QStringLiteral("The help page \"%1\" is not installed in the help folder \"%2\".")
                .arg(QString::fromStdString(std::string(topic)), QString::fromStdString(helpPath))
          : QStringLiteral(
                "The help page cannot be shown: no program to open web pages was found.\n\n"
                "Install a web browser (and xdg-utils), then try again.\n\nThe page: %1")
                .arg(QString::fromStdString(page));
  ShowMessage(caption, text, MB_ICONEXCLAMATION, owner);
  return false;
}

}  // namespace orin::common
