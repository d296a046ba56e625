/*
 * Accepts a name only when it is one non-empty path component within the byte limit.
 */
#include "obex_names.h"

namespace orin::obex {

bool safeComponent(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxComponentBytes) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace orin::obex
