#pragma once
// A phone port that takes AT commands until it is switched to OBEX, then
// speaks OBEX to the file store. It switches on "AT+CPROT=0", answered with
// "CONNECT"; a phone's OBEX interface and Bluetooth port also switch when an
// OBEX CONNECT packet arrives in place of a command (answered by the store),
// a modem port does not.
// It takes AT commands again after the PC's OBEX DISCONNECT, when the PC
// closes the port or opens it afresh, and after a long silence in OBEX mode
// without a session;
// leaving OBEX mode drops the session and any file still arriving.
#include <chrono>
#include <memory>
#include <string>

#include "obex_port_service.h"

namespace orin::phone {

class ObexSwitchService : public PortService {
 public:
  // `obex` may be null: a port whose OBEX side has no file store swallows
  // what it is sent in OBEX mode.
  enum class Entry { Command, CommandOrConnect };
  ObexSwitchService(std::unique_ptr<PortService> modem, std::unique_ptr<ObexPortService> obex,
                    Entry entry);
  void onBytes(std::string_view bytes, PortOutput& out) override;
  void onLineDropped() override;
  void onQuiet(std::chrono::milliseconds quiet) override;

  // Silence in OBEX mode without a session after which the phone takes AT
  // commands again.
  static constexpr std::chrono::milliseconds kObexTimeout{60000};

 private:
  void enterObex();
  void leaveObex();
  bool startsObexConnect(char c) const;

  std::unique_ptr<PortService> modem_;
  std::unique_ptr<ObexPortService> obex_;
  Entry entry_;
  std::string line_;
  bool obexMode_ = false;
};

}  // namespace orin::phone
