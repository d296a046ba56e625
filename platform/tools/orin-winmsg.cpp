// orin-winmsg: window messages from the command line.
//
//   orin-winmsg listen TITLE [RESULT]          a window with that title; prints
//                                              "MSG WPARAM LPARAM" per message
//                                              and answers RESULT (default 0)
//   orin-winmsg send TITLE MSG [WPARAM LPARAM] prints the receiver's answer
//   orin-winmsg post TITLE MSG [WPARAM LPARAM]
//   orin-winmsg list                           "TITLE<TAB>PID" per window
//   orin-winmsg log-viewer                     the log viewer's window; prints
//                                              each log record it gets as
//                                              "LEVEL<TAB>APPLICATION<TAB>
//                                              LOCATION<TAB>FUNCTION<TAB>MESSAGE"
//
// Numbers are decimal or 0x-hexadecimal. Only messages and answers go to
// standard output; everything else goes to standard error. Exit status: 0
// done, 1 no such window or delivery failed, 2 wrong usage.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orin/platform/errors.h"
#include "orin/platform/log_record.h"
#include "orin/platform/window.h"

namespace platform = orin::platform;

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
  std::fputs(
      "usage: orin-winmsg listen TITLE [RESULT]\n"
      "       orin-winmsg send TITLE MSG [WPARAM LPARAM]\n"
      "       orin-winmsg post TITLE MSG [WPARAM LPARAM]\n"
      "       orin-winmsg list\n"
      "       orin-winmsg log-viewer\n",
      stderr);
  return kUsage;
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  Number value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct Message {
  std::string title;
  platform::WindowMessage message;
};

// TITLE MSG [WPARAM LPARAM]
std::optional<Message> parseMessage(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 4) return std::nullopt;
  auto message = parseNumber<uint32_t>(args[1]);
  auto wParam = args.size() == 4 ? parseNumber<platform::WParam>(args[2]) : platform::WParam{0};
  auto lParam = args.size() == 4 ? parseNumber<platform::LParam>(args[3]) : platform::LParam{0};
  if (!message || !wParam || !lParam) return std::nullopt;
  return Message{args[0], {*message, *wParam, *lParam, {}}};
}

const char* failureText(platform::ErrorCode error) {
  switch (error) {
    case platform::kErrorInvalidWindowHandle: return "no window has this title";
    case platform::kErrorTimeout: return "the window did not answer in time";
    default: return "the message could not be delivered";
  }
}

int fail(const std::string& title) {
  const platform::ErrorCode error = platform::lastError();
  std::fprintf(stderr, "orin-winmsg: \"%s\": %s (error %u)\n", title.c_str(), failureText(error),
               error);
  return kFailed;
}

// Plays a window until SIGTERM or SIGINT; handler runs for each message.
int serveWindow(const std::string& title, const std::string& className,
                platform::MessageHandler handler) {
  // Blocked before any thread starts, so that only sigwait() below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A reader that went away must not end the window; it keeps answering.
  signal(SIGPIPE, SIG_IGN);

  platform::TopLevelWindow window(title, std::move(handler), {}, className);
  if (!window.valid()) {
    std::fprintf(stderr, "orin-winmsg: cannot register the window \"%s\" (error %u)\n",
                 title.c_str(), platform::lastError());
    return kFailed;
  }
  std::fprintf(stderr, "orin-winmsg: listening as \"%s\"\n", title.c_str());
  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}

int listen(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return usage();
  auto answer = args.size() == 2 ? parseNumber<platform::LResult>(args[1]) : platform::LResult{0};
  if (!answer) return usage();
  const platform::LResult result = *answer;
  return serveWindow(args[0], {}, [result](const platform::WindowMessage& m) {
    std::printf("%u %ju %jd\n", m.message, static_cast<uintmax_t>(m.wParam),
                static_cast<intmax_t>(m.lParam));
    std::fflush(stdout);
    return result;
  });
}

// A field on one output line: tabs, line breaks and other control
// characters are shown as escapes.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int logViewer(const std::vector<std::string>& args) {
  if (!args.empty()) return usage();
  return serveWindow(platform::kLogViewerTitle, platform::kLogViewerClass,
                     [](const platform::WindowMessage& m) -> platform::LResult {
                       if (m.message != platform::kWmCopyData) return 0;
                       auto record = platform::decodeLogRecord(m.data);
                       if (!record) return 0;
                       std::printf("%d\t%s\t%s\t%s\t%s\n", record->level,
                                   printable(platform::logField(record->application)).c_str(),
                                   printable(platform::logField(record->location)).c_str(),
                                   printable(platform::logField(record->function)).c_str(),
                                   printable(platform::logField(record->message)).c_str());
                       std::fflush(stdout);
                       return 1;
                     });
}

int send(const std::vector<std::string>& args) {
  auto parsed = parseMessage(args);
  if (!parsed) return usage();
  platform::LResult result = 0;
  const auto& m = parsed->message;
  if (!platform::sendMessage(parsed->title, m.message, m.wParam, m.lParam, &result))
    return fail(parsed->title);
  std::printf("%jd\n", static_cast<intmax_t>(result));
  return 0;
}

int post(const std::vector<std::string>& args) {
  auto parsed = parseMessage(args);
  if (!parsed) return usage();
  const auto& m = parsed->message;
  if (!platform::postMessage(parsed->title, m.message, m.wParam, m.lParam))
    return fail(parsed->title);
  return 0;
}

int list(const std::vector<std::string>& args) {
  if (!args.empty()) return usage();
  for (const auto& window : platform::enumWindows())
    std::printf("%s\t%d\n", window.title.c_str(), static_cast<int>(window.pid));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "listen") return listen(args);
  if (command == "send") return send(args);
  if (command == "post") return post(args);
  if (command == "list") return list(args);
  if (command == "log-viewer") return logViewer(args);
  return usage();
}
