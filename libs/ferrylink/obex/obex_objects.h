#pragma once
// The objects the phone's file store serves besides files: the folder
// listing (x-obex/folder-listing), the capability object (x-obex/capability:
// model and the memories with 64-bit sizes) and the media index
// (x-orin/media-index: every song of every memory with size and tag, so a
// phone with thousands of songs is listed in one GET).
//
// Parsers take phone-supplied text and never trust it: they fail on
// malformed input and leave name checking to the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orin::obex {

inline constexpr const char* kTypeFolderListing = "x-obex/folder-listing";
inline constexpr const char* kTypeCapability = "x-obex/capability";
inline constexpr const char* kTypeMediaIndex = "x-orin/media-index";

struct ListingEntry {
  std::string name;
  bool folder = false;
  uint64_t size = 0;
};

std::string writeFolderListing(const std::vector<ListingEntry>& entries, bool hasParent);
std::optional<std::vector<ListingEntry>> parseFolderListing(const std::string& xml);

struct MemoryInfo {
  std::string type;      // "DEV" internal, "MMC" external
  std::string name;      // external memory name; empty for the internal one
  std::string location;  // phone folder holding its songs, e.g. "/Sounds"
  uint64_t total = 0;
  uint64_t free = 0;
};

struct Capability {
  std::string manufacturer;
  std::string model;
  std::vector<MemoryInfo> memories;
  int32_t playlistMax = 0;
  bool mediaIndex = false;
};

// The capability object as this suite's phones write it. The parser also
// takes the standard layouts: memories inside <General>, Free and Used in
// place of Total, no Location (the root).
std::string writeCapability(const Capability& capability);
std::optional<Capability> parseCapability(const std::string& xml);

// The song folder of a phone's memory.
inline constexpr const char* kSongFolder = "Sounds";
// What a server without a capability object is taken to have, from the
// listing of its root: one internal memory of unknown size whose songs are
// in /Sounds when the root has that folder, else in the root.
Capability capabilityFromListing(const std::vector<ListingEntry>& root);

struct IndexEntry {
  int32_t memory = 0;  // index into Capability::memories
  std::string path;    // below the memory's song folder, '/'-separated
  uint64_t size = 0;
  uint32_t durationMs = 0;
  std::string title, artist, album, genre;
};

// One line per song: memory, path, size, duration, title, artist, album,
// genre, separated by tabs; tab, line feed and backslash escaped.
std::string writeMediaIndex(const std::vector<IndexEntry>& entries);
std::optional<std::vector<IndexEntry>> parseMediaIndex(const std::string& text);

std::string xmlEscape(const std::string& text);

}  // namespace orin::obex
