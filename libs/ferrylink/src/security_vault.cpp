/*
 * Checks the phone's security code over a link of its own. connect() reaches the code service and
 * learns from an unauthorized reply's challenge whether a code is set, keeping that challenge's
 * nonce. check() answers with a digest of the nonce and the code.
 */
#include "security_vault.h"

#include "obex_objects.h"

namespace orin::ferrylink {

using namespace orin::obex;

namespace {
const Bytes kSecurityTarget = [] {
  const std::string name = "orin-security-code";
  return Bytes(name.begin(), name.end());
}();
}  // namespace

bool SecurityVault::connect(int32_t port, int32_t transport, bool& codeSet) {
  link_.reset();  // a second connect must not find the port still held
  link_ = PhoneLink::open(port, transport, nullptr);
  if (!link_) return false;
  Packet answer;
  Outcome outcome = link_->client().connect(kSecurityTarget, {}, &answer);
  codeSet = false;
  codeSet_ = false;
  nonce_.clear();
  if (outcome == Outcome::Ok) return true;
  // Only an unauthorized refusal whose challenge carries a nonce means a code is set; anything
  // else drops the link and fails.
  if (outcome == Outcome::Refused && link_->client().refusal() == kRspUnauthorized) {
    const Header* challenge = answer.find(kHdrAuthChallenge);
    if (auto nonce = challenge ? authField(*challenge) : std::nullopt) {
      nonce_ = *nonce;
      codeSet = codeSet_ = true;
      return true;
    }
  }
  link_.reset();
  return false;
}

bool SecurityVault::check(const std::string& code) {
  if (!link_) return false;
  if (!codeSet_) return true;  // the phone has no code
  Packet answer;
  Outcome outcome =
      link_->client().connect(kSecurityTarget, {responseHeader(authDigest(nonce_, code))}, &answer);
  if (outcome == Outcome::Ok) return true;
  if (const Header* challenge = answer.find(kHdrAuthChallenge)) {
    // The new nonce is kept so the next try answers the latest challenge.
    if (auto nonce = authField(*challenge)) nonce_ = *nonce;
  }
  // A refusal keeps the link so another code can be tried.
  if (outcome != Outcome::Refused) link_.reset();
  return false;
}

void SecurityVault::disconnect() {
  if (link_) link_->client().disconnect();
  link_.reset();
  nonce_.clear();
  codeSet_ = false;
}

}  // namespace orin::ferrylink
