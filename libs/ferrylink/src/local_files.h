#pragma once
// Files the library writes and reads on the PC: mirror files (a song's true
// size, its head at the start, sparse beyond) and whole small files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orin::ferrylink {

// Makes `file` a file of `size` bytes holding `head` at its start and zeros
// beyond (sparse); keeps an existing regular file of that size when there
// is no head. Written in place, never through a symbolic link: a mirror
// file is a cache the next mirror writes again. False when the folder or
// file cannot be written.
bool writeMirrorFile(const std::filesystem::path& file, uint64_t size,
                     const std::vector<uint8_t>& head = {});

// Whether a folder or file on the way from `folder` (not included) down to
// `path` is a symbolic link, or `path` does not lie inside `folder`.
bool leavesFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// A regular file's whole content, at most maxBytes; nullopt for anything
// else (a FIFO, a device, a larger file) or when it cannot be read.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, uint64_t maxBytes);

}  // namespace orin::ferrylink
