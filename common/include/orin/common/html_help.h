#pragma once
// The suite's help: a folder of HTML pages (the registry's "HelpPath").
// A topic such as "::/2_1.htm" names one page of it.
#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace orin::common {

// Path of the topic's page; "" when the page does not exist. A help path
// that names a file (an old compiled help file) stands for its folder.
std::string helpTopicPage(const std::string& helpPath, std::string_view topic);

// Opens the topic's page in the desktop's browser. False when the page does
// not exist or the browser could not be started.
bool openHelpTopic(const std::string& helpPath, std::string_view topic);

// Opens the topic's page, or tells the user in a message box why it cannot
// be shown (the page is not installed, or nothing can show web pages).
bool showHelpTopic(const std::string& helpPath, std::string_view topic, const QString& caption,
                   QWidget* owner = nullptr);

}  // namespace orin::common
