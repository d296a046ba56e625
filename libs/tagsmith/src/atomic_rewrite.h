#pragma once
// Changing a file without ever leaving it half-written.
#include <functional>
#include <string>

namespace orin::tagsmith {

// Copies the file (symbolic links followed) to a new file in the same folder,
// lets `change` edit that copy, and renames the copy over the file when
// `change` returns 0 (TAGSMITH_OK). The copy takes the original's permission
// bits and, where allowed, its owner and group. A read-only file, or one this
// process may not write, is refused before anything is copied. Returns `change`'s result, or
// TAGSMITH_NOT_MP3 / TAGSMITH_WRITE_FAILED when the file cannot be read or the
// copy cannot be made or put in place; the original is then untouched and
// the copy removed. The copy is flushed before the rename and the folder
// after it; a copy that a writer killed mid-way left is removed by a later
// rewrite in the same folder.
int rewriteAtomically(const std::string& path,
                      const std::function<int(const std::string&)>& change);

}  // namespace orin::tagsmith
