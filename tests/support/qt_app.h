#pragma once
// Qt in GoogleTest programs: one QApplication for the whole test program,
// and waits that keep the event loop turning.
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>

// GoogleTest prints QString values as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace orin::test {

// The test program's QApplication, made on first use (on the main thread).
inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "orin-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Turns the event loop until the condition holds or the time-out passes.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Runs work on another thread while the event loop keeps turning (for a
// child process that talks to a window of this program); its result.
template <class Result>
Result whilePumping(std::function<Result()> work) {
  auto future = std::async(std::launch::async, std::move(work));
  pumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(60));
  return future.get();
}

}  // namespace orin::test
