#pragma once
// The phone's OBEX port: its byte stream goes to an OBEX session of the
// file store, whose answers are queued on the port's output. The phone's
// faults apply: "slow" delays every answer, "vanish:N" sends half of the
// N-th answer and pulls the phone out, "mute:N" answers nothing after the
// N-th answer; "halt" and "vanish" at a point (a request of one operation)
// fall silent or pull the phone out there.
#include <map>
#include <memory>

#include "obex_store.h"
#include "options.h"
#include "port_service.h"

namespace orin::phone {

class ObexPortService : public PortService {
 public:
  ObexPortService(std::shared_ptr<ObexStore> store, const Faults& faults);
  void onBytes(std::string_view bytes, PortOutput& out) override;
  void onLineDropped() override { session_.reset(); }
  void onQuiet(std::chrono::milliseconds quiet) override { session_.onQuiet(quiet); }
  // True after the PC's DISCONNECT: a port that switched to OBEX may go
  // back to AT commands.
  bool disconnected() const { return session_.disconnected(); }
  bool connected() const { return session_.connected(); }

 private:
  void answer(const std::vector<uint8_t>& bytes);
  // True when the request being answered, the number-th of its operation,
  // is the point.
  bool reached(const std::optional<ObexPoint>& point, int number) const;

  std::shared_ptr<ObexStore> store_;
  Faults faults_;
  int answers_ = 0;
  std::map<uint8_t, int> requests_;  // answered so far, by operation
  bool gone_ = false;
  bool halted_ = false;
  PortOutput* out_ = nullptr;
  ObexSession session_;
};

}  // namespace orin::phone
