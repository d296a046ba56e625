/*
 * Carries a transfer's progress from its worker thread to the notifier, while other threads cancel
 * it or answer its overwrite question through the shared TransferControl. The worker calls plan,
 * then startFile and advance or skipFile per file, then finish. Each post sends a stamped copy of
 * the record.
 */
#include "transfer_job.h"

namespace orin::ferrylink {

void TransferControl::cancel() {
  std::lock_guard lock(mutex_);
  cancelRequested_ = true;
  // With no job running, only cancelRequested_ is kept; the next TransferJob's constructor turns
  // it into abort_.
  if (running_) abort_ = true;
  answered_.notify_all();
}

bool TransferControl::answer(int32_t answer) {
  if (answer < FERY_ANSWER_NO || answer > FERY_ANSWER_YES_TO_ALL) return false;
  std::lock_guard lock(mutex_);
  answer_ = answer;
  answered_.notify_all();
  return true;
}

TransferJob::TransferJob(TransferControl& control, Notifier& notifier, FeryWindow window)
    : control_(control), notifier_(notifier), window_(window) {
  notifier_.reset();
  std::lock_guard lock(control_.mutex_);
  control_.running_ = true;
  control_.abort_ = control_.cancelRequested_;
}

TransferJob::~TransferJob() {
  std::lock_guard lock(control_.mutex_);
  control_.running_ = false;
  control_.cancelRequested_ = false;
  control_.abort_ = false;
}

void TransferJob::notice(const char* textName, const std::string& value) {
  notifier_.notice(window_, textName, value);
}

void TransferJob::plan(int32_t files, uint64_t totalBytes) {
  record_.fileCount = files;
  record_.jobTotal = totalBytes;
}

void TransferJob::startFile(int32_t index, const std::string& name, uint64_t size) {
  record_.fileIndex = index;
  record_.fileDone = 0;
  record_.fileTotal = size;
  copyText(record_.fileName, name);
  lastPercent_ = -1;
  post(FERY_PROGRESS_RUNNING);
}

void TransferJob::advance(uint64_t fileDone) {
  // Adds the bytes since the last call: fileDone 1500 after 1000 adds 500 to jobDone. A record is
  // posted only when the whole percent changes, and an empty file counts as 100.
  record_.jobDone += fileDone - record_.fileDone;
  record_.fileDone = fileDone;
  int percent = record_.fileTotal ? static_cast<int>(fileDone * 100 / record_.fileTotal) : 100;
  if (percent != lastPercent_) {
    lastPercent_ = percent;
    post(FERY_PROGRESS_RUNNING);
  }
}

// Counts the file's unsent rest as done, so jobDone still reaches the planned total: size 800
// after 300 done adds 500.
void TransferJob::skipFile(uint64_t size) { record_.jobDone += size - record_.fileDone; }

int32_t TransferJob::askOverwrite(const std::string& file) {
  if (!window_) return FERY_ANSWER_NO;  // nobody to ask: keep the phone's file
  std::unique_lock lock(control_.mutex_);
  // Drops any answer given before this question, so a stale one is not taken.
  control_.answer_.reset();
  copyText(record_.fileName, file);
  post(FERY_PROGRESS_OVERWRITE);
  // The wait releases the mutex so that answer or cancel can take it. A cancel leaves answer_
  // empty, which gives FERY_ANSWER_NO.
  control_.answered_.wait(
      lock, [this] { return control_.answer_.has_value() || control_.cancelRequested_; });
  return control_.answer_.value_or(FERY_ANSWER_NO);
}

bool TransferJob::finish(bool ok) {
  ok = ok && !control_.cancelled();
  post(FERY_PROGRESS_DONE, ok ? 1 : 0);
  return ok;
}

void TransferJob::post(int32_t code, int32_t result) {
  FeryProgress copy = record_;
  copy.code = code;
  copy.result = result;
  notifier_.progress(window_, copy);
}

}  // namespace orin::ferrylink
