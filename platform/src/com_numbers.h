#pragma once
// The COM numbers of the machine: which number each device has had, and the
// locks that mark the numbers live holders use.
//
// As Windows keeps a port name per device instance, a number is remembered
// for the device's stable identity (a USB port's vendor, product, serial
// number or USB location, and interface; a virtual phone's declared name):
// the device gets it back whenever it returns, and no other device is given
// it meanwhile. The numbers live in the registry store, HKLM
// "SOFTWARE\Orin Platform\Device Setup\Port Numbers" (value name = the
// identity, data = "COMn"). A holder marks its number with an flock on
// runtimeDir()/serialcomm/COMn.lock, whose content names the holder's device.
#include <string>
#include <vector>

namespace orin::platform::detail {

// How many numbers from the first are tried before none is free.
inline constexpr int kComNumbersTried = 256;

// The numbers a device should try, best first: the number remembered for
// its identity, then every number from `first` up that is not remembered
// for another device. An empty identity has no number of its own.
std::vector<int> comNumberCandidates(const std::string& identity, int first);

// Remembers the number for the identity unless it has one already.
void rememberComNumber(const std::string& identity, int number);

// Opens the number's lock file and takes its flock without waiting: the
// descriptor, or -1 when a live holder has it or the runtime folder is
// unusable.
int lockComNumber(int number);

// The device that the lock file names (its last holder's), and naming one.
std::string lockedDevice(int lockFd);
bool setLockedDevice(int lockFd, const std::string& devicePath);

}  // namespace orin::platform::detail
