#pragma once
// Names that come from the phone are never trusted: a name is one safe
// component (obex_names.h), and a phone path is a chain of such components,
// so nothing built from them can leave the folder it is joined to.
#include <filesystem>
#include <optional>
#include <string>

#include "obex_names.h"

namespace orin::ferrylink {

using obex::kMaxComponentBytes;
using obex::safeComponent;

inline constexpr size_t kMaxPathBytes = 1024;

// A '/'- or '\\'-separated phone path made of safe components; a leading
// separator is allowed only when `rooted`. nullopt otherwise.
std::optional<std::filesystem::path> safeRelativePath(const std::string& phonePath,
                                                      bool rooted = false);

// A caller's path with '\\' turned into '/' and made lexically normal.
std::filesystem::path normalPath(const std::string& path);

// `path` relative to `folder` when it lies inside it (lexically); nullopt
// otherwise.
std::optional<std::filesystem::path> inside(const std::filesystem::path& folder,
                                            const std::filesystem::path& path);

}  // namespace orin::ferrylink
