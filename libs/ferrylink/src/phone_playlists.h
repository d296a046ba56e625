#pragma once
// The phone's playlists: ".pls" files in its playlist folder, named to the
// caller without the extension.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "phone_session.h"

namespace orin::ferrylink {

class PhonePlaylists {
 public:
  explicit PhonePlaylists(PhoneSession& session) : session_(session) {}

  // Forgets the files listed in an earlier session.
  void forget() { files_.clear(); }
  // The names in name order; nullopt when the phone could not be asked.
  std::optional<std::vector<std::string>> names();
  bool fetch(const std::string& localFile, const std::string& name);
  bool store(const std::string& localFile, const std::string& name, bool mustBeNew);
  bool rename(const std::string& oldName, const std::string& newName);
  bool remove(const std::string& name);

 private:
  // The phone's file of a playlist: the file last listed under that name,
  // whatever the case of its extension, else "NAME.pls".
  std::string fileOf(const std::string& name) const;

  PhoneSession& session_;
  std::map<std::string, std::string> files_;  // name -> file on the phone
};

}  // namespace orin::ferrylink
