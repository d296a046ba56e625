#pragma once
// What a phone file store serves and how it behaves.
#include <cstdint>
#include <filesystem>
#include <string>

namespace orin::phone {

struct StoreConfig {
  std::filesystem::path dir;          // internal memory and playlists
  std::string externalName;           // empty: no external memory
  std::filesystem::path externalDir;  // default: dir/externalName
  std::string code;                   // security code; empty: none
  int playlistMax = 20;
  std::string manufacturer = "Orin";
  std::string model = "ORIN-V100";
  uint64_t capacity = 2ull << 30;          // internal memory, bytes
  uint64_t externalCapacity = 8ull << 30;  // external memory, bytes
  bool hostile = false;                    // answer with hostile names and malformed packets
  bool mediaIndex = true;                  // offer the media index
};

}  // namespace orin::phone
