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

  // False when another live process holds the name.
  bool isFirst() const;

  // Asks the first instance's window with this title to come forward
  // (restore and raise). False when no such window answers.
  static bool bringForward(const std::string& windowTitle);

 private:
  std::unique_ptr<platform::NamedMutex> mutex_;
};

}  // namespace orin::common
