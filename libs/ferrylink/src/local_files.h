#pragma once
// Files the library writes and reads on the PC: mirror files (a song's true
// size, its head at the start, sparse beyond) and whole small files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orin::ferrylink {

// The prefix of a file being written, renamed into place once whole.
inline constexpr const char* kPartPrefix = ".fery-part-";

// Writes a file of `size` bytes holding `head` at its start under a
// temporary name renamed into place; keeps an existing regular file of that
// size when there is no head. False when the folder or file cannot be
// written.
bool writeMirrorFile(const std::filesystem::path& file, uint64_t size,
                     const std::vector<uint8_t>& head = {});

std::optional<std::string> readWholeFile(const std::filesystem::path& file);
bool writeFileAtomically(const std::filesystem::path& file, const std::string& text);

}  // namespace orin::ferrylink
