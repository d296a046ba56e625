/*
 * Runs the phone search on a worker thread and turns the connection library's raw records into a
 * SearchResult. start launches the thread and passes it the atomic cancelled_ flag. result() joins
 * the thread before handing back what the thread wrote.
 */
#include "phone_search.h"

#include <cstring>
#include <exception>

#include "orin/connlib/discovery.h"
#include "orin/platform/debug.h"
#include "scan_log.h"

namespace orin::wizard {

namespace {
// Reads a fixed-size char field up to the first NUL or the whole array, so a field with no
// terminator is not read past its end.
template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}
}  // namespace

SearchResult searchPhones(int kind, const std::atomic<bool>* cancel) {
  SearchResult result;
  const connlib::SearchOutcome outcome = connlib::SearchPhones(
      kind,
      [&](const ConnCommData& r) {
        result.phones.push_back({r.transport, field(r.device), field(r.port), field(r.modem),
                                 field(r.phone), field(r.imei)});
      },
      cancel);
  // USB scan errors go to the scan log. Busy ports and the candidate count are kept for the
  // failure notes.
  for (const std::string& error : outcome.usbScanErrors) ScanLog::append(error);
  for (const connlib::BusyPort& busy : outcome.busyPorts)
    result.busyPorts.push_back({busy.portText, busy.diagnosis});
  result.candidatePorts = outcome.candidatePorts;
  result.rows = fillResultRows(result.phones);
  return result;
}

// The thread writes into this object, so it is joined on destruction.
PhoneSearch::~PhoneSearch() { join(); }

void PhoneSearch::start(int kind) {
  // Any earlier search thread is joined before the flags are reset and a new thread started.
  join();
  finished_ = false;
  cancelled_ = false;
  started_ = true;
  thread_ = std::thread([this, kind] {
    // Nothing may escape the worker thread: a search that breaks down finds
    // no phone and the user gets the failure page.
    try {
      result_ = searchPhones(kind, &cancelled_);
    } catch (const std::exception& error) {
      platform::OutputDebugString(std::string("[LINKSTEP] Search failed: ") + error.what());
      result_ = SearchResult{};
    }
    // finished_ is set only after result_ is written, on both the normal and the error path.
    finished_ = true;
  });
}

const SearchResult& PhoneSearch::result() {
  // Blocks until the worker thread has ended, so result_ is complete when returned.
  join();
  return result_;
}

void PhoneSearch::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace orin::wizard
