#pragma once
// The names of the objects in a phone's file store, as both ends use them.
// A name that comes over the line is never trusted: it is one plain path
// component, so nothing built from it can leave the folder it is joined to.
// ':' is refused as well, since the phone's memories cannot hold it.
#include <cstddef>
#include <string>

namespace orin::obex {

inline constexpr size_t kMaxComponentBytes = 255;

// One component: not empty, not "." or "..", no '/', '\\', ':' or control
// characters, at most kMaxComponentBytes bytes.
bool safeComponent(const std::string& name);

}  // namespace orin::obex
