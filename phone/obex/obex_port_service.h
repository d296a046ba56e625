#pragma once
// The phone's OBEX port: its byte stream goes to an OBEX session of the
// file store, whose answers are queued on the port's output.
#include <memory>

#include "obex_store.h"
#include "port_service.h"

namespace orin::phone {

class ObexPortService : public PortService {
 public:
  explicit ObexPortService(std::shared_ptr<ObexStore> store);
  void onBytes(std::string_view bytes, PortOutput& out) override;
  // True after the PC's DISCONNECT: a port that switched to OBEX may go
  // back to AT commands.
  bool disconnected() const { return session_.disconnected(); }

 private:
  std::shared_ptr<ObexStore> store_;
  PortOutput* out_ = nullptr;
  ObexSession session_;
};

}  // namespace orin::phone
