#pragma once
// The wizard's settings: where the suite is installed, and the
// security-check-at-connect switch kept in the connection file.
#include <optional>
#include <string>

namespace orin::wizard {

struct LinkstepSettings {
  std::string productDir;  // folder of LinkCore and the connection file
  std::string helpPath;    // the help pages' folder
  std::string connectionFile() const;
};

// nullopt when "ProductDir" or "HelpPath" is missing or empty.
std::optional<LinkstepSettings> readLinkstepSettings();

// CONN_START of section SECUINFO: the security check runs at each connect.
bool readSecurityAtConnect(const std::string& connectionFile);
void writeSecurityAtConnect(const std::string& connectionFile, bool on);

}  // namespace orin::wizard
