#include "virtual_phone_fixture.h"

#include <algorithm>

namespace orin::test {

int PhoneStoreTest::startPhone(std::vector<std::string> extra) {
  std::vector<std::string> argv = {program("orin-virtual-phone"), "--store", storeDir().string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  phone_ = std::make_unique<ChildProcess>(argv);
  int obexPort = -1;
  // One line per port: "COMn DEVICE DESCRIPTION"; the OBEX port comes last.
  // A Bluetooth phone and a USB phone with only a modem port have one port,
  // switched to OBEX on demand.
  auto linked = [&extra](const char* link) {
    return std::find(extra.begin(), extra.end(), link) != extra.end();
  };
  const bool onePort = linked("bluetooth") || linked("usb-modem");
  for (int i = 0; i < 4; ++i) {
    auto line = phone_->readLine();
    if (!line || line->rfind("COM", 0) != 0) break;
    int number = std::stoi(line->substr(3));
    if (onePort || line->find("OBEX") != std::string::npos) {
      if (linked("usb-modem")) modemPort_ = number;
      obexPort = number;
      break;
    }
    modemPort_ = number;
  }
  return obexPort;
}

}  // namespace orin::test
