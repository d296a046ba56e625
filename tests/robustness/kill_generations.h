#pragma once
// What the kill writer stores and how a reader recognises it: every value
// is "gen-N", N the generation that wrote it.
#include <cstdint>
#include <optional>
#include <string>

namespace orin::robustness {

inline constexpr const char kProfileFile[] = "Conninfo.ini";
inline constexpr const char kProfileSection[] = "CONNECT";
inline constexpr int kProfileKeys = 40;
inline constexpr const char kRegistryKey[] = "Software\\Robustness";
inline constexpr int kRegistryValues = 20;
// Makes the hive large enough that a kill often lands inside its rewrite.
inline const std::string kRegistryPadding(2000, 'x');
inline constexpr const char kShelfFile[] = "vibo.db";
inline constexpr const char kShelfMain[] = "Library";
inline constexpr const char kShelfLatest[] = "Latest Songs";
inline constexpr int kShelfSongs = 10000;
inline constexpr const char kPlaylistFile[] = "songs.pls";
inline constexpr int kPlaylistEntries = 2000;
inline constexpr const char kTagFile[] = "song.mp3";
inline constexpr uint64_t kTagSongBytes = 4 << 20;

inline std::string profileKey(int i) { return "Key" + std::to_string(i); }
inline std::string generationValue(int generation) { return "gen-" + std::to_string(generation); }
// A comment whose length changes with the generation, so that every tag
// write moves the audio within the file.
inline std::string tagComment(int generation) {
  return std::string(100 + (generation % 7) * 1500, static_cast<char>('a' + generation % 26));
}

// The generation a value names; nullopt for anything else.
inline std::optional<int> generationOf(const std::string& value) {
  if (value.rfind("gen-", 0) != 0 || value.size() == 4 || value.size() > 12) return std::nullopt;
  int n = 0;
  for (size_t i = 4; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    n = n * 10 + (value[i] - '0');
  }
  return n;
}

}  // namespace orin::robustness
