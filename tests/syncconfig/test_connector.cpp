// A stand-in for the PIM connector, to test how the sync configuration calls
// a connector: it appends each call to the file named by
// SYNCORA_CONNECTOR_LOG and answers Initialize with SYNCORA_CONNECTOR_INIT.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void record(const std::string& call) {
  if (const char* log = std::getenv("SYNCORA_CONNECTOR_LOG"))
    std::ofstream(log, std::ios::app) << call << '\n';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Initialize(void) {
  record("Initialize");
  const char* answer = std::getenv("SYNCORA_CONNECTOR_INIT");
  return answer ? std::atoi(answer) : 0;
}

extern "C" __attribute__((visibility("default"))) int32_t SetProfile(const char* profileKey,
                                                                     int32_t kind) {
  record("SetProfile " + std::string(profileKey) + " " + std::to_string(kind));
  return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t Terminate(void) {
  record("Terminate");
  return 0;
}
