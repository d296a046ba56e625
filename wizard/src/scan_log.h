#pragma once
// The wizard's device-scan log "Zeta_Vista.log" in the platform's log
// folder: emptied at each start, one entry per scan error.
#include <ctime>
#include <string>

namespace orin::wizard {

class ScanLog {
 public:
  static std::string path();
  // Creates the file, or empties it.
  static void reset();
  static void append(const std::string& message);
  // One entry as it is written, for the given local time.
  static std::string entry(const std::string& message, const std::tm& localTime);
};

}  // namespace orin::wizard
