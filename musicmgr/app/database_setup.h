#pragma once
// Binds the music database to the program's vibo.db and checks it. A file
// that fails the check is never deleted: it is moved aside as
// "vibo.db.damaged-YYYYMMDD-HHMMSS" (with its write-ahead log) and a fresh
// database is made, so nothing the user built is lost.
#include <QString>
#include <QWidget>
#include <string>

namespace orin::musicmgr {

// False after a message has been shown (the program does not start).
bool SetUpDatabase(const std::string& programDir, QWidget* owner = nullptr);

// True when another process holds a lock on the file (or on its shared-memory
// index): it is in use and must not be moved.
bool IsFileInUse(const std::string& path);

// Moves the file aside under the name "<path>.damaged-<time>"; its "-wal"
// file goes with it and its "-shm" index is removed. Returns the new name,
// empty on failure.
std::string SetAsideDamagedFile(const std::string& path);

}  // namespace orin::musicmgr
