/*
 * Points the database library at the program folder's database file and, when that file will not
 * open, decides whether to give up or replace it. SetUpDatabase reports and stops for an
 * unavailable file or any state other than damaged, and leaves alone a damaged file that another
 * process holds. Otherwise it moves the file and its write-ahead log aside under a timestamped
 * name, removes the shared-memory file and opens again. IsFileInUse probes the file and its -shm
 * companion for locks held elsewhere.
 */
#include "database_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <filesystem>

#include "orin/common/program_text.h"
#include "orin/common/win_messages.h"
#include "orin/platform/debug.h"
#include "orin/shelfdb/shelfdb.h"
#include "start_rules.h"

namespace orin::musicmgr {

namespace fs = std::filesystem;

namespace {

bool isLockedByOther(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened counts as not locked.
  if (fd < 0) return false;
  // Open-file-description locks see the database library's record locks,
  // this process's own included.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  // A length of 0 covers the whole file; F_OFD_GETLK leaves l_type as F_UNLCK when no conflicting
  // lock exists.
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool moveIfPresent(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A missing source counts as success, so an absent -wal does not fail the move; symlink_status
  // lets a dangling link still be moved.
  if (!fs::exists(fs::symlink_status(from, ec))) return true;
  fs::rename(from, to, ec);
  return !ec;
}

void showDatabaseFailed(QWidget* owner) {
  common::ShowMessage(common::LoadLangString("IDS_MSG_DB_INIT_FAILED"), common::MB_ICONEXCLAMATION,
                      owner);
}

}  // namespace

bool IsFileInUse(const std::string& path) {
  return isLockedByOther(path) || isLockedByOther(path + "-shm");
}

std::string SetAsideDamagedFile(const std::string& path) {
  const std::string stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
  std::string aside = path + ".damaged-" + stamp;
  // If <path>.damaged-<stamp> exists, <stamp>-2 is tried next, then -3, and so on until a free
  // name is found.
  for (int n = 2; fs::exists(aside); ++n)
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  if (!moveIfPresent(path, aside)) return {};
  // The write-ahead log travels with the file so its committed pages stay with it; its failure is
  // ignored because the main file has already moved.
  moveIfPresent(path + "-wal", aside + "-wal");
  std::error_code ec;
  // The shared-memory file is removed rather than moved, since it only indexes the write-ahead
  // log.
  fs::remove(path + "-shm", ec);
  return aside;
}

bool SetUpDatabase(const std::string& programDir, QWidget* owner) {
  const std::string path = (fs::path(programDir) / kDatabaseFile).string();
  DB_SetDBFilename(path);
  DB_SetMainDBName(common::LoadLangString("IDS_LIB_MAIN").toStdString());
  DB_SetLatestDBName(common::LoadLangString("IDS_LIB_LATEST").toStdString());
  if (DB_CheckDB()) return true;

  // Only a file that is really damaged is replaced; one that cannot be
  // used just now (disk full, held by a long write) stays as it is.
  const int32_t state = DB_GetDBState();
  if (state == DB_STATE_UNAVAILABLE) {
    common::ShowMessage(common::LoadLangString("IDS_MSG_DB_UNAVAILABLE"),
                        common::MB_ICONEXCLAMATION, owner);
    return false;
  }
  if (state != DB_STATE_DAMAGED) {
    showDatabaseFailed(owner);
    return false;
  }
  // A damaged file that another process still holds is not moved.
  if (IsFileInUse(path)) {
    const QString text = QString("%1\n[%2]")
                             .arg(common::LoadLangString("IDS_TAGEDIT_FILEACCESS_FAILED"),
                                  QString::fromStdString(fs::path(path).filename().string()));
    common::ShowMessage(text, common::MB_ICONEXCLAMATION, owner);
    showDatabaseFailed(owner);
    return false;
  }
  const std::string aside = SetAsideDamagedFile(path);
  if (aside.empty()) {
    showDatabaseFailed(owner);
    return false;
  }
  platform::OutputDebugString("[VIBO] damaged database kept as " + aside);
  DB_SetDBFilename(path);
  // The path now names no file, so this second DB_CheckDB starts from a missing file.
  if (DB_CheckDB()) return true;
  showDatabaseFailed(owner);
  return false;
}

}  // namespace orin::musicmgr
