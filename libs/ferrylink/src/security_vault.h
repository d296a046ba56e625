#pragma once
// The security-code check: a session of its own with the phone's code
// service, answering its challenge with a digest of the code.
#include <memory>
#include <string>

#include "obex_codec.h"
#include "phone_link.h"

namespace orin::ferrylink {

class SecurityVault {
 public:
  // codeSet: whether the phone has a code to check.
  bool connect(int32_t port, int32_t transport, bool& codeSet);
  // True when the phone accepts the code (always, when it has none).
  bool check(const std::string& code);
  void disconnect();

 private:
  std::unique_ptr<PhoneLink> link_;
  obex::Bytes nonce_;
  bool codeSet_ = false;
};

}  // namespace orin::ferrylink
