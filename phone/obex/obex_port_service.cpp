#include "obex_port_service.h"

namespace orin::phone {

ObexPortService::ObexPortService(std::shared_ptr<ObexStore> store)
    : store_(std::move(store)), session_(*store_, [this](const std::vector<uint8_t>& bytes) {
        if (out_) out_->send(std::string(bytes.begin(), bytes.end()));
      }) {}

void ObexPortService::onBytes(std::string_view bytes, PortOutput& out) {
  out_ = &out;
  session_.onBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out_ = nullptr;
}

}  // namespace orin::phone
