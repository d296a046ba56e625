#include "obex_port_service.h"

namespace orin::phone {

ObexPortService::ObexPortService(std::shared_ptr<ObexStore> store, const Faults& faults)
    : store_(std::move(store)),
      faults_(faults),
      session_(*store_, [this](const std::vector<uint8_t>& bytes) { answer(bytes); }) {}

void ObexPortService::onBytes(std::string_view bytes, PortOutput& out) {
  if (gone_) return;
  out_ = &out;
  session_.onBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out_ = nullptr;
}

void ObexPortService::answer(const std::vector<uint8_t>& bytes) {
  if (!out_ || gone_) return;
  std::string text(bytes.begin(), bytes.end());
  ++answers_;
  if (faults_.muteAfter && answers_ > *faults_.muteAfter) return;
  if (faults_.vanishAfter && answers_ >= *faults_.vanishAfter) {
    out_->send(text.substr(0, text.size() / 2), faults_.slow);
    out_->hangUp();
    gone_ = true;
    return;
  }
  out_->send(std::move(text), faults_.slow);
}

}  // namespace orin::phone
