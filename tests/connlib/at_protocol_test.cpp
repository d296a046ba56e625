// The protocol layer fed with captured answers, piece by piece as they came
// off the line.
#include "orin/connlib/at_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orin::connlib {
namespace {

// One captured exchange: the command sent, the answer as the pieces it arrived in, and what the
// collector should report after the last piece.
struct Capture {
  const char* name;
  std::string command;
  std::vector<std::string> pieces;
  // Empty means the collector is still waiting for more input.
  std::optional<AtResult> result;  // after the last piece
  std::string answer;              // collected answer when the result is Ok
  // The expected error number after the last piece, or 0 when the answer carried none.
  uint32_t errorNumber;
};

// gtest prints the parameter by its name instead of dumping its raw bytes.
void PrintTo(const Capture& c, std::ostream* os) { *os << c.name; }

class CollectorTest : public ::testing::TestWithParam<Capture> {};

TEST_P(CollectorTest, ClassifiesTheAnswer) {
  const Capture& c = GetParam();
  AnswerCollector collector(c.command);
  std::optional<AtResult> result;
  // Every piece but the last must leave the answer open, so each case proves that the answer ends
  // exactly on its final piece.
  for (size_t i = 0; i < c.pieces.size(); ++i) {
    result = collector.add(c.pieces[i]);
    if (i + 1 < c.pieces.size()) {
      ASSERT_FALSE(result) << "piece " << i << " ended the answer";
    }
  }
  EXPECT_EQ(result, c.result);
  if (c.result == AtResult::Ok) {
    EXPECT_EQ(collector.answer(), c.answer);
  }
  EXPECT_EQ(collector.errorNumber(), c.errorNumber);
}

// Read the cases as precedence rules: an OK line wins over an earlier ERROR, a final prompt wins
// over a CME error, CME wins over CMS, and EXT wins over a plain ERROR. The echoed command is
// dropped from the front of the collected answer and the last line break from its end. A '>'
// counts as a prompt only as the very last character, so "\r\n> " stays open, and OK inside
// NOTEBOOK is not a final line. CmeBeforeCms shows that the number is read after the first colon,
// giving 9, even though the result is CmeError.
INSTANTIATE_TEST_SUITE_P(
    Captured, CollectorTest,
    ::testing::Values(
        Capture{"EchoedModel",
                "AT+GMM\r",
                {"AT+GMM\r\r\nTAVO QM201\r\n\r\nOK\r\n"},
                AtResult::Ok,
                "\r\nTAVO QM201\r\n\r\nOK",
                0},
        Capture{"Pieces",
                "AT%IMEI\r",
                {"AT%IM", "EI\r\r\n3520990", "01761481\r\n", "\r\n", "OK"},
                AtResult::Ok,
                "\r\n352099001761481\r\n\r\nOK",
                0},
        Capture{"PieceEndsBeforeOkLine",
                "AT+GMM\r",
                {"\r\nTAVO\r\n", "OK\r\n"},
                AtResult::Ok,
                "\r\nTAVO\r\nOK",
                0},
        Capture{"CmeError", "AT+CGSN\r", {"\r\n+CME ERROR: 23\r\n"}, AtResult::CmeError, "", 23},
        Capture{"CmsError", "AT+CGSN\r", {"\r\n+CMS ERROR: 500\r\n"}, AtResult::CmsError, "", 500},
        Capture{"ExtError", "AT+CGSN\r", {"\r\n+EXT ERROR: 7\r\n"}, AtResult::ExtError, "", 7},
        Capture{"PlainError", "AT%IMEI\r", {"AT%IMEI\r\r\nERROR\r\n"}, AtResult::Error, "", 0},
        Capture{
            "LowerCaseError", "AT+GMM\r", {"\r\n+cme error: 10\r\n"}, AtResult::CmeError, "", 10},
        Capture{"Prompt", "AT+CMGS=5\r", {"\r\n> "}, std::nullopt, "", 0},
        Capture{"PromptAtEnd", "AT+CMGS=5\r", {"\r\n>"}, AtResult::Prompt, "", 0},
        Capture{"Garbage", "AT+GMM\r", {"\x7f\x01zz\r\n", "\xff\xfe"}, std::nullopt, "", 0},
        Capture{"OkInsideAWordIsNotFinal", "AT+GMM\r", {"\r\nNOTEBOOK\r\n"}, std::nullopt, "", 0},
        Capture{"EchoOnly", "AT+GMM\r", {"AT+GMM\r"}, std::nullopt, "", 0},
        Capture{"OkBeforeError",
                "AT+GMM\r",
                {"\r\nERROR\r\nOK\r\n"},
                AtResult::Ok,
                "\r\nERROR\r\nOK",
                0},
        Capture{"PromptBeforeError",
                "AT+CMGS=5\r",
                {"\r\n+CME ERROR: 3\r\n>"},
                AtResult::Prompt,
                "",
                0},
        Capture{"CmeBeforeCms",
                "AT+CGSN\r",
                {"\r\n+CMS ERROR: 9 +CME ERROR: 4\r\n"},
                AtResult::CmeError,
                "",
                9},
        Capture{"ExtBeforePlain",
                "AT+CGSN\r",
                {"\r\nERROR\r\n+EXT ERROR: 2\r\n"},
                AtResult::ExtError,
                "",
                2}),
    [](const ::testing::TestParamInfo<Capture>& info) { return std::string(info.param.name); });

// Feeds 4096-byte chunks of one letter. The loop also stops at ten times kMaxAnswer, so the test
// still ends if the collector never gives up.
TEST(CollectorFlood, EndsWithReadFailureInsteadOfGrowing) {
  AnswerCollector collector("AT+GMM\r");
  const std::string chunk(4096, 'A');
  std::optional<AtResult> result;
  size_t fed = 0;
  while (!result && fed < 10 * AnswerCollector::kMaxAnswer) {
    result = collector.add(chunk);
    fed += chunk.size();
  }
  EXPECT_EQ(result, AtResult::ReadFailed);
  EXPECT_LE(collector.answer().size(), AnswerCollector::kMaxAnswer);
}

// The number after the first colon is read after skipping spaces, tabs and line breaks, and it
// ends at the first non-digit, so "\r\n 4:5" gives 4. Text with no digits gives 0. The value
// 99999999999 lies above the 32-bit limit of 4294967295 and also gives 0.
TEST(ErrorNumber, ReadsTheNumberAfterTheFirstColon) {
  EXPECT_EQ(parseErrorNumber("\r\n+CME ERROR: 23\r\n"), 23u);
  EXPECT_EQ(parseErrorNumber("+CME ERROR:\r\n 4:5"), 4u);
  EXPECT_EQ(parseErrorNumber("+CMS ERROR:\t305"), 305u);
  EXPECT_EQ(parseErrorNumber("ERROR"), 0u);
  EXPECT_EQ(parseErrorNumber("+CME ERROR: SIM busy"), 0u);
  EXPECT_EQ(parseErrorNumber("+CME ERROR: 99999999999"), 0u);
}

// Input to cleanAnswer: the raw response, the command whose echo is removed, and whether framing
// bytes around the value are stripped. An empty value means no final OK was found.
struct Cleaning {
  const char* name;
  std::string response;
  std::string echo;
  bool framing;
  std::optional<std::string> value;
};

void PrintTo(const Cleaning& c, std::ostream* os) { *os << c.name; }

class CleaningTest : public ::testing::TestWithParam<Cleaning> {};

TEST_P(CleaningTest, GivesThePlainValue) {
  const Cleaning& c = GetParam();
  EXPECT_EQ(cleanAnswer(c.response, c.echo, c.framing), c.value);
}

// cleanAnswer removes the echo even after a leading line break, drops the final OK line and
// upper-cases the value. The zero-byte cases need an explicit length, because the char pointer
// constructor would stop at the zero byte; 34 and 23 count every character including it. OkOnly
// gives an empty value rather than nothing, unlike Empty and NoFinalOk.
INSTANTIATE_TEST_SUITE_P(
    Responses, CleaningTest,
    ::testing::Values(
        Cleaning{"Model", "\r\nTAVO QM201\r\n\r\nOK\r\n", "AT+GMM\r", false, "TAVO QM201"},
        Cleaning{"UpperCased", "\r\ntavo qm201\r\nOK", "AT+GMM\r", false, "TAVO QM201"},
        Cleaning{"EchoInside", "\r\nAT+GMM\rTAVO X\r\nOK", "AT+GMM\r", false, "TAVO X"},
        Cleaning{"ModelWithOkInside", "\r\nNOTEBOOK 7\r\nOK\r\n", "AT+GMM\r", false, "NOTEBOOK 7"},
        Cleaning{"FramedImei",
                 "\r\n\x02"
                 "352099001761481\x03\r\nOK",
                 "AT%IMEI\r", true, "352099001761481"},
        Cleaning{"FramingKeptForProbe", "\x02X\x03\r\nOK", "AT+GMM\r", false, "\x02X\x03"},
        Cleaning{"EchoedZeroByteOfImeiQuery",
                 std::string("AT%IMEI\r\0\r\n356938035643809\r\n\r\nOK\r\n", 34), "AT%IMEI\r", true,
                 "356938035643809"},
        Cleaning{"EchoedZeroByteOfProbe", std::string("AT+GMM\r\0\r\nTAVO M100\r\nOK", 23),
                 "AT+GMM\r", false, "TAVO M100"},
        Cleaning{"NoFinalOk", "\r\nTAVO QM201\r\n", "AT+GMM\r", false, std::nullopt},
        Cleaning{"Empty", "", "AT+GMM\r", false, std::nullopt},
        Cleaning{"OkOnly", "OK", "AT+GMM\r", false, ""}),
    [](const ::testing::TestParamInfo<Cleaning>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orin::connlib
