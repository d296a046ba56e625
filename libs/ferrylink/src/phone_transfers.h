#pragma once
// Songs between the PC and the phone: sending PC files to a memory,
// copying phone songs to a PC folder, deleting phone songs; each keeps the
// mirror and the known tags in line.
#include <string>
#include <vector>

#include "notifier.h"
#include "phone_session.h"
#include "song_tags.h"
#include "transfer_job.h"

namespace orin::ferrylink {

class PhoneTransfers {
 public:
  PhoneTransfers(PhoneSession& session, SongTags& tags, Notifier& notifier,
                 TransferControl& control)
      : session_(session), tags_(tags), notifier_(notifier), control_(control) {}

  bool sendToPhone(const std::vector<std::string>& files, const std::string& mirrorFolder,
                   FeryWindow window);
  bool sendToPc(const std::vector<std::string>& mirrorPaths, const std::string& pcFolder,
                FeryWindow window);
  bool deletePhoneFiles(const std::vector<std::string>& mirrorPaths);

 private:
  bool sendOne(TransferJob& job, const std::string& file, const Memory& memory);
  bool fetchOne(TransferJob& job, const SongRef& song, const std::filesystem::path& pcFolder);

  PhoneSession& session_;
  SongTags& tags_;
  Notifier& notifier_;
  TransferControl& control_;
};

}  // namespace orin::ferrylink
