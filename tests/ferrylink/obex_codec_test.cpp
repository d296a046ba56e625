// The OBEX codec, the store's objects and the playlist text, fed with
// hand-made bytes.
#include "obex_codec.h"

#include <gtest/gtest.h>

#include "obex_objects.h"
#include "phone_names.h"
#include "playlist_text.h"

namespace {

using namespace orin::obex;
using orin::ferrylink::PlaylistEntry;

// Each byte becomes two lowercase hex digits, high nibble first, so a 16-byte digest compares as a
// 32-character string.
std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// One packet carries a header of each value kind (UTF-16 text, ASCII, four-byte integer, raw bytes
// and an empty body) and must decode back unchanged.
TEST(ObexCodec, EveryHeaderKindSurvivesARoundTrip) {
  Packet p;
  p.code = kOpConnect;
  p.prefix = {0x10, 0x00, 0x80, 0x00};
  p.headers = {Header::text(kHdrName, "Größe €.mp3"),
               Header::ascii(kHdrType, "x-obex/folder-listing"),
               Header::u32(kHdrLength, 0xDEADBEEF), Header::bytes(kHdrTarget, kFolderBrowsingUuid),
               Header::bytes(kHdrBody, {})};
  Bytes wire = encode(p);
  // encodedSize has to agree byte for byte with the length of what encode produces.
  ASSERT_EQ(wire.size(), encodedSize(p));
  // A connect packet carries prefix bytes before its headers, so it has to be decoded with
  // Prefix::Connect to get the prefix back.
  auto back = decode(wire.data(), wire.size(), Prefix::Connect);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->prefix, p.prefix);
  // Five headers come back, so the Body header with no data survives the round trip.
  ASSERT_EQ(back->headers.size(), 5u);
  EXPECT_EQ(back->find(kHdrName)->asText(), "Größe €.mp3");
  EXPECT_EQ(back->find(kHdrType)->asAscii(), "x-obex/folder-listing");
  // A four-byte header gives its number in value, not in data.
  EXPECT_EQ(back->find(kHdrLength)->value, 0xDEADBEEFu);
  EXPECT_EQ(back->find(kHdrTarget)->data, kFolderBrowsingUuid);
}

TEST(ObexCodec, MalformedPacketsAreRejected) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"header longer than the packet", {0xA0, 0x00, 0x08, 0x48, 0x7F, 0xF0, 0x00, 0x00}},
      {"header length below its own size", {0xA0, 0x00, 0x06, 0x48, 0x00, 0x02}},
      {"text of odd length", {0xA0, 0x00, 0x07, 0x01, 0x00, 0x04, 0x41}},
      {"packet length differs from the bytes", {0xA0, 0x00, 0x09, 0xCB, 0, 0, 0, 1}},
      {"truncated four-byte header", {0xA0, 0x00, 0x06, 0xC3, 0x00, 0x00}},
      {"truncated one-byte header", {0xA0, 0x00, 0x04, 0x93}},
      {"connect answer without its prefix", {0xA0, 0x00, 0x05, 0x10, 0x00}},
  };
  for (const auto& [name, bytes] : cases) {
    // Only the case whose name mentions "connect" is decoded as a connect answer; every other case
    // expects no prefix.
    Prefix prefix =
        std::string(name).find("connect") != std::string::npos ? Prefix::Connect : Prefix::None;
    EXPECT_FALSE(decode(bytes.data(), bytes.size(), prefix)) << name;
  }
  Bytes tiny = {0xA0, 0x00, 0x02};
  // announcedSize reports 0 for a packet too short to be valid, rather than the length its own
  // bytes give.
  EXPECT_EQ(announcedSize(tiny.data(), tiny.size()), 0u);
}

TEST(ObexCodec, Md5AndTheAuthenticationDigest) {
  // md5 is checked against fixed hex digests for an empty input and for "abc".
  EXPECT_EQ(hex(md5({})), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex(md5({'a', 'b', 'c'})), "900150983cd24fb0d6963f7d28e17f72");
  Bytes nonce(16, 0x11);
  Bytes expected = nonce;
  for (char c : std::string(":1234")) expected.push_back(static_cast<uint8_t>(c));
  // The expected digest is traced by hand: md5 over the nonce, then ':', then the password "1234".
  EXPECT_EQ(authDigest(nonce, "1234"), md5(expected));
  // authField must return the same nonce that challengeHeader packed in.
  EXPECT_EQ(authField(challengeHeader(nonce)), nonce);
  Header truncated = Header::bytes(kHdrAuthChallenge, {0x00, 0x10, 0x01});
  // A challenge whose field is cut short yields no nonce at all.
  EXPECT_FALSE(authField(truncated));
}

TEST(ObexCodec, Utf16WithSurrogatesAndBrokenUnits) {
  std::string text = "a\xF0\x9F\x8E\xB5z";  // a, U+1F3B5, z
  Bytes wire = utf8ToUtf16be(text);
  // Eight bytes: two each for 'a' and 'z', and four for the surrogate pair that the one character
  // outside the 16-bit range needs.
  EXPECT_EQ(wire.size(), 8u);
  EXPECT_EQ(utf16beToUtf8(wire.data(), wire.size()), text);
  Bytes lonely = {0xDC, 0x00};
  bool ok = true;
  // A lone surrogate unit still decodes, but it clears the ok flag.
  utf16beToUtf8(lonely.data(), lonely.size(), &ok);
  EXPECT_FALSE(ok);
}

TEST(ObexObjects, FolderListingRoundTripAndMalformedListings) {
  std::vector<ListingEntry> entries = {{"Sounds", true, 0},
                                       {"a&b \"q\".mp3", false, 5000000000ull}};
  // The size 5000000000 does not fit in 32 bits, and the name holds '&' and quotes that the writer
  // must escape.
  auto back = parseFolderListing(writeFolderListing(entries, true));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[1].name, "a&b \"q\".mp3");
  EXPECT_EQ((*back)[1].size, 5000000000ull);
  // Rejected: a size with a non-digit, a file with no name, an unknown entity, an unterminated
  // attribute and text with no listing element.
  for (const char* bad :
       {"<folder-listing><file name=\"x\" size=\"12z\"/></folder-listing>",
        "<folder-listing><file size=\"1\"/></folder-listing>",
        "<folder-listing><file name=\"a&bogus;\"/></folder-listing>",
        "<folder-listing><file name=\"unterminated/></folder-listing>", "no listing at all"})
    EXPECT_FALSE(parseFolderListing(bad)) << bad;
  // A NUL inside a name could never be written back (XML has no NUL).
  constexpr char kNulName[] = "<folder-listing><file name=\"a\0b\"/></folder-listing>";
  // sizeof minus one keeps the embedded NUL and drops only the terminator; building the string
  // from a plain char pointer would stop at the NUL.
  EXPECT_FALSE(parseFolderListing(std::string(kNulName, sizeof kNulName - 1)));
}

TEST(ObexObjects, CapabilityKeepsSixtyFourBitSizes) {
  Capability c;
  c.model = "M<1>";
  c.playlistMax = 7;
  c.mediaIndex = true;
  // The card's sizes of 64 and 40 gigabytes (by the shifts) need 64 bits to survive.
  c.memories = {{"DEV", "", "/Sounds", 2ull << 30, 1ull << 30},
                {"MMC", "Card", "/Card/Sounds", 64ull << 30, 40ull << 30}};
  auto back = parseCapability(writeCapability(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->model, "M<1>");
  EXPECT_EQ(back->playlistMax, 7);
  EXPECT_TRUE(back->mediaIndex);
  ASSERT_EQ(back->memories.size(), 2u);
  EXPECT_EQ(back->memories[1].total, 64ull << 30);
  EXPECT_EQ(back->memories[1].name, "Card");
  // A Memory that gives only a MemType is refused.
  EXPECT_FALSE(parseCapability("<Model>x</Model><Memory><MemType>DEV</MemType></Memory>"));
}

TEST(ObexObjects, CapabilityInTheStandardLayoutsIsRead) {
  // Memory inside General, Free and Used instead of Total, no Location.
  auto standard = parseCapability(
      "<?xml version=\"1.0\"?>\n<Capability Version=\"1.0\">\n<General>\n"
      "  <Manufacturer>Maker</Manufacturer>\n  <Model>Phone 1</Model>\n"
      "  <Memory>\n    <MemType>DEV</MemType>\n    <Free> 1000 </Free>\n"
      "    <Used>3000</Used>\n    <Shared/>\n  </Memory>\n</General>\n</Capability>\n");
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard->model, "Phone 1");
  ASSERT_EQ(standard->memories.size(), 1u);
  EXPECT_EQ(standard->memories[0].type, "DEV");
  // When Location is absent, the memory is placed at "/".
  EXPECT_EQ(standard->memories[0].location, "/");
  EXPECT_EQ(standard->memories[0].free, 1000u);
  // The total is Free plus Used: 1000 + 3000 = 4000, with the spaces around Free trimmed.
  EXPECT_EQ(standard->memories[0].total, 4000u);
  // Refused: Free with no Used, a non-numeric Used, and a Free that is the largest 64-bit value,
  // so adding Used to it would overflow.
  for (const char* bad :
       {"<Model>x</Model><Memory><MemType>DEV</MemType><Free>1</Free></Memory>",
        "<Model>x</Model><Memory><MemType>DEV</MemType><Free>1</Free><Used>x</Used></Memory>",
        "<Model>x</Model><Memory><MemType>DEV</MemType><Free>18446744073709551615</Free>"
        "<Used>1</Used></Memory>"})
    EXPECT_FALSE(parseCapability(bad)) << bad;
}

TEST(ObexObjects, WithoutACapabilityTheRootListingNamesTheSongFolder) {
  // Only a folder named Sounds in the root listing makes the memory's location "/Sounds".
  auto withSounds = capabilityFromListing({{"Pictures", true, 0}, {"Sounds", true, 0}});
  ASSERT_EQ(withSounds.memories.size(), 1u);
  EXPECT_EQ(withSounds.memories[0].type, "DEV");
  EXPECT_EQ(withSounds.memories[0].location, "/Sounds");
  // A file named Sounds is not a folder, so the location stays "/".
  EXPECT_EQ(capabilityFromListing({{"Sounds", false, 10}}).memories[0].location, "/");
}

TEST(ObexObjects, MediaIndexEscapesAndRejectsBrokenLines) {
  std::vector<IndexEntry> entries(1);
  entries[0].path = "sub/a\tb.mp3";
  entries[0].title = "line\nbreak\\";
  entries[0].size = 6ull << 30;
  // The tab in the path and the newline and backslash in the title must be escaped so that they do
  // not split fields or lines.
  auto back = parseMediaIndex(writeMediaIndex(entries));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0].path, "sub/a\tb.mp3");
  EXPECT_EQ((*back)[0].title, "line\nbreak\\");
  EXPECT_EQ((*back)[0].size, 6ull << 30);
  // Rejected: a line one field short, a non-numeric size, a last line without its newline, and an
  // unknown escape "\q".
  for (const char* bad : {"0\ta.mp3\t1\t0\tt\ta\tb\n", "0\ta.mp3\tx\t0\tt\ta\tb\tg\n",
                          "0\ta.mp3\t1\t0\tt\ta\tb\tg", "0\ta\\q\t1\t0\tt\ta\tb\tg\n"})
    EXPECT_FALSE(parseMediaIndex(bad)) << bad;
}

TEST(PhoneNames, OnlyPlainComponentsPass) {
  using orin::ferrylink::safeComponent;
  using orin::ferrylink::safeRelativePath;
  for (const char* good : {"a.mp3", "Song (live).mp3", "ü.mp3"})
    EXPECT_TRUE(safeComponent(good)) << good;
  // Rejected: empty, dot names, either slash, a drive colon, a control character, and a
  // 256-character name.
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "c:x",
                                                         "ctl\x01", std::string(256, 'x')})
    EXPECT_FALSE(safeComponent(bad)) << bad;
  // With true, backslashes count as separators and one leading separator is accepted; without it,
  // the leading slash at 261 is refused.
  EXPECT_EQ(safeRelativePath("\\Sounds\\a.mp3", true)->generic_string(), "Sounds/a.mp3");
  EXPECT_EQ(safeRelativePath("sub/a.mp3")->generic_string(), "sub/a.mp3");
  EXPECT_FALSE(safeRelativePath("/Sounds/a.mp3"));
  // Rejected: parent steps, a doubled separator, a drive letter and an empty path.
  for (const char* bad : {"../x.mp3", "/Sounds/../../x", "//abs", "a//b", "C:/x.mp3", ""})
    EXPECT_FALSE(safeRelativePath(bad)) << bad;
}

TEST(PlaylistText, WritesAndReadsTheMusicManagersFormat) {
  using orin::ferrylink::readPlaylistText;
  using orin::ferrylink::writePlaylistText;
  // Backslashes are written as slashes, a memory letter follows '>', records are joined by ':' and
  // the line ends in '\n'; a memory of 0 writes no '>'.
  EXPECT_EQ(writePlaylistText({{"\\Sounds\\a.mp3", 'S'}, {"\\Sounds\\b.mp3", 0}}),
            "/Sounds/a.mp3>S:/Sounds/b.mp3\n");
  EXPECT_EQ(writePlaylistText({}), "");
  // The second CRLF line yields no entry.
  auto crlf = readPlaylistText("/a.mp3>C\r\n/b.mp3>C\r\n");
  ASSERT_EQ(crlf.size(), 1u);
  EXPECT_EQ(crlf[0].path, "\\a.mp3");
  EXPECT_EQ(crlf[0].memory, 'C');
  // Splitting at ':' gives four records: "/x.mp3", "/y.mp3>Q", "C" and "/z.mp3>F"; Q is not kept
  // as a memory.
  auto mixed = readPlaylistText("/x.mp3:/y.mp3>Q:C:/z.mp3>F\n");
  ASSERT_EQ(mixed.size(), 4u);
  EXPECT_EQ(mixed[0].memory, 0);
  EXPECT_EQ(mixed[1].memory, 0);
  EXPECT_EQ(mixed[2].path, "C");  // a drive letter is cut at its colon
  EXPECT_TRUE(readPlaylistText("\n").empty());
  // A record without a path is skipped, so the songs after it survive the
  // next write.
  const auto pathless = readPlaylistText("/a.mp3:>>F:> >C:/b.mp3>S\n");
  ASSERT_EQ(pathless.size(), 2u);
  // The two kept entries must still be two after being written and read again.
  EXPECT_EQ(readPlaylistText(writePlaylistText(pathless)).size(), 2u);
}

TEST(PlaylistText, OneRecordReadsAsTheMusicManagerReadsIt) {
  struct Case {
    const char* record;
    const char* path;
    char memory;
  };
  // Traced cases: outer spaces are trimmed, a '>' inside the path is dropped, a lone ">S" becomes
  // the path, and lowercase or missing letters give memory 0.
  for (const Case& c : std::initializer_list<Case>{{"  /a.mp3>C  ", "\\a.mp3", 'C'},
                                                   {"/a>b.mp3>F", "\\ab.mp3", 'F'},
                                                   {">S", "S", 0},
                                                   {"/a.mp3>c", "\\a.mp3", 0},
                                                   {"/a.mp3>Sx", "\\a.mp3", 'S'},
                                                   {"/a.mp3>", "\\a.mp3", 0},
                                                   {"/a.mp3> >F", "\\a.mp3 ", 'F'}}) {
    auto entries = orin::ferrylink::readPlaylistText(c.record);
    ASSERT_EQ(entries.size(), 1u) << c.record;
    EXPECT_EQ(entries[0].path, c.path) << c.record;
    EXPECT_EQ(entries[0].memory, c.memory) << c.record;
  }
}

TEST(PlaylistText, UnsafeEntriesAreDropped) {
  std::vector<PlaylistEntry> entries = {{"\\Sounds\\ok.mp3", 'C'},
                                        {"..\\..\\escape.mp3", 'C'},
                                        {"\\Sounds\\ctl\x01.mp3", 'C'},
                                        {std::string(600, 'z'), 'S'}};
  // The return value counts the dropped entries: the parent escape, the control character and the
  // 600-character path.
  EXPECT_EQ(orin::ferrylink::dropUnsafeEntries(entries), 3u);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "\\Sounds\\ok.mp3");
}

}  // namespace
