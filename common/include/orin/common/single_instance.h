#pragma once
// One running instance per program, through a named mutex.
#include <memory>
#include <string>

#include "orin/platform/mutex.h"

namespace orin::common {

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& mutexName);
  ~SingleInstance();

  // False when another live process holds the name. A mutex that cannot
  // be made for another reason does not stop the program.
  bool isFirst() const { return first_; }

  // Asks the first instance's window with this title to come forward
  // (restore and raise). False when no such window answers.
  static bool bringForward(const std::string& windowTitle);

 private:
  std::unique_ptr<platform::NamedMutex> mutex_;
  bool first_ = true;
};

}  // namespace orin::common
