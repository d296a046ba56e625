#pragma once
// The device search on its own thread. The frame starts it when the search
// page is shown and reads the outcome only after finished() turns true.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "found_phone.h"
#include "orin/platform/port_access.h"

namespace orin::wizard {

// A candidate port that could not be opened, and why.
struct BusyPortNote {
  std::string port;
  platform::PortAccessDiagnosis diagnosis;
};

struct SearchResult {
  std::vector<FoundPhone> phones;
  ResultRows rows;
  std::vector<BusyPortNote> busyPorts;
  size_t candidatePorts = 0;
};

// The search itself, on the calling thread: finds the phones of the cable
// kind, appends the scan errors to the scan log and fills the result rows.
SearchResult searchPhones(int kind, const std::atomic<bool>* cancel = nullptr);

class PhoneSearch {
 public:
  PhoneSearch() = default;
  ~PhoneSearch();
  PhoneSearch(const PhoneSearch&) = delete;
  PhoneSearch& operator=(const PhoneSearch&) = delete;

  // Starts a search; a search already running is waited for first.
  void start(int kind);
  bool running() const { return started_ && !finished_; }
  // Abandons the search: its probes stop at their next read and free their
  // ports; running() turns false soon after.
  void cancel() { cancelled_ = true; }
  // The outcome of the last search; only after it finished.
  const SearchResult& result();

 private:
  void join();

  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
  bool started_ = false;
  SearchResult result_;
};

}  // namespace orin::wizard
