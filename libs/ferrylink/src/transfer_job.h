#pragma once
// One transfer job, whichever way it goes: its counters and progress
// records, the cancel and the overwrite question that other threads answer.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "Ferrylink.h"
#include "notifier.h"

namespace orin::ferrylink {

// What the caller's other threads may do to the running job; lives as long
// as the library.
class TransferControl {
 public:
  // The flag that makes the link's running exchange stop; set only while a
  // job runs, so that other calls never see a cancel meant for a job.
  const std::atomic<bool>* abortFlag() const { return &abort_; }
  bool cancelled() const { return abort_; }
  // Any thread, at any moment: ends the running job, or the next one when
  // none runs yet (its worker may not have entered the call). Releases a
  // pending overwrite question.
  void cancel();
  // Any thread: answers the pending overwrite question.
  bool answer(int32_t answer);

 private:
  friend class TransferJob;
  std::mutex mutex_;  // guards every member but abort_, which it only sets
  std::condition_variable answered_;
  std::optional<int32_t> answer_;
  bool cancelRequested_ = false;
  bool running_ = false;
  std::atomic<bool> abort_{false};
};

class TransferJob {
 public:
  // Starts a job, cancelled at once when a cancel came before it; the
  // notices and progress records of the job before last are freed.
  TransferJob(TransferControl& control, Notifier& notifier, FeryWindow window);
  // The job is over: the cancel it consumed is forgotten.
  ~TransferJob();
  TransferJob(const TransferJob&) = delete;
  TransferJob& operator=(const TransferJob&) = delete;

  FeryWindow window() const { return window_; }
  bool cancelled() const { return control_.cancelled(); }
  void notice(const char* textName, const std::string& value = {});

  void plan(int32_t files, uint64_t totalBytes);
  void startFile(int32_t index, const std::string& name, uint64_t size);
  uint64_t fileSize() const { return record_.fileTotal; }
  void advance(uint64_t fileDone);
  void skipFile(uint64_t size);
  // Posts the overwrite question for `file` and waits for its answer;
  // FERY_ANSWER_NO when nobody can be asked or the job is cancelled.
  int32_t askOverwrite(const std::string& file);
  // Posts the job's end; the outcome, false when cancelled.
  bool finish(bool ok);

 private:
  void post(int32_t code, int32_t result = 0);

  TransferControl& control_;
  Notifier& notifier_;
  FeryWindow window_;
  FeryProgress record_{};
  int lastPercent_ = -1;
};

}  // namespace orin::ferrylink
