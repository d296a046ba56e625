// orin-virtual-phone: plays a phone on pseudo-terminals until SIGTERM/SIGINT.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "event_loop.h"
#include "options.h"
#include "personality.h"
#include "personality_link.h"
#include "virtual_phone.h"

int main(int argc, char** argv) {
  using namespace orin::phone;
  std::string error;
  bool help = false;
  auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error, help);
  if (help) {
    fputs(usage().c_str(), stdout);
    return 0;
  }
  if (!options) {
    fprintf(stderr, "orin-virtual-phone: %s\n%s", error.c_str(), usage().c_str());
    return 2;
  }
  // A reader that went away must not kill the phone before it unplugs.
  signal(SIGPIPE, SIG_IGN);
  EventLoop loop;
  if (!loop.valid()) {
    fputs("orin-virtual-phone: cannot watch for stop signals\n", stderr);
    return 1;
  }
  VirtualPhone phone(loop, options->faults, options->imei);
  if (!phone.plugIn(linkPorts(*options), error)) {
    fprintf(stderr, "orin-virtual-phone: %s\n", error.c_str());
    return 1;
  }
  auto devices = LinkDevices::plugIn(*options, phone.readyLines(), error);
  if (!devices) {
    fprintf(stderr, "orin-virtual-phone: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& line : phone.readyLines()) printf("%s\n", line.c_str());
  fflush(stdout);
  loop.run();
  // As a cable pulled out: the lines are gone before the devices are
  // reported gone, so nobody who looks on removal finds a port that no
  // longer answers.
  phone.unplug();
  devices.reset();
  return 0;
}
