/*
 * Passes a port's bytes to an ObexSession and applies the phone's faults to each answer. The
 * session answers synchronously through its send callback, so `answer` can only reach the port
 * while `onBytes` is running. Each answer is counted in total and per operation, then halted,
 * muted, cut in half or sent in full.
 */
#include "obex_port_service.h"

#include <cstdio>

#include "obex_codec.h"

namespace orin::phone {

ObexPortService::ObexPortService(std::shared_ptr<ObexStore> store, const Faults& faults)
    : store_(std::move(store)),
      faults_(faults),
      session_(*store_, [this](const std::vector<uint8_t>& bytes) { answer(bytes); }) {}

// `out_` is valid only during this call; an answer produced at any other time finds it null and is
// dropped.
void ObexPortService::onBytes(std::string_view bytes, PortOutput& out) {
  if (gone_) return;
  out_ = &out;
  session_.onBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out_ = nullptr;
}

bool ObexPortService::reached(const std::optional<ObexPoint>& point, int number) const {
  // Masking the final bit makes a request with the bit set and one without it count as the same
  // operation.
  return point && point->operation == (session_.request() & ~obex::kFinalBit) &&
         point->number == number;
}

void ObexPortService::answer(const std::vector<uint8_t>& bytes) {
  if (!out_ || gone_ || halted_) return;
  std::string text(bytes.begin(), bytes.end());
  ++answers_;
  // Counts start at 1, so the first GET answered is number 1; the answer to an unframed packet
  // counts under key 0.
  const int number = ++requests_[session_.request() & ~obex::kFinalBit];
  if (reached(faults_.haltAt, number)) {
    // Whatever the request carried has been handled; its answer never goes.
    halted_ = true;
    std::puts("halted");
    std::fflush(stdout);
    return;
  }
  // The halt check comes first. With mute:3, answers 1 to 3 go out and every later one is dropped.
  if (faults_.muteAfter && answers_ > *faults_.muteAfter) return;
  if (reached(faults_.vanishAt, number) ||
      (faults_.vanishAfter && answers_ >= *faults_.vanishAfter)) {
    // A 10-byte answer sends its first 5 bytes before the hang-up.
    out_->send(text.substr(0, text.size() / 2), faults_.slow);
    out_->hangUp();
    gone_ = true;
    return;
  }
  out_->send(std::move(text), faults_.slow);
}

}  // namespace orin::phone
