#pragma once
// A test with its own ORIN_HOME and a virtual phone serving a file store.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_home.h"

namespace orin::test {

class PhoneStoreTest : public HomeTest {
 protected:
  std::filesystem::path storeDir() const { return home().path() / "phone"; }
  std::filesystem::path mirrorRoot() const { return home().path() / "orin3g"; }
  // Starts the phone with --store storeDir() and the extra arguments; the
  // number of the port its file store is reached through, or -1.
  int startPhone(std::vector<std::string> extra = {});
  void stopPhone() { phone_.reset(); }
  ChildProcess* phone() { return phone_.get(); }
  int modemPort() const { return modemPort_; }

 private:
  std::unique_ptr<ChildProcess> phone_;
  int modemPort_ = -1;
};

}  // namespace orin::test
