// The modem's answers to byte sequences as the PC's channel writes them.
#include <gtest/gtest.h>

#include "at_modem.h"

namespace orin::phone {
namespace {

using std::chrono::milliseconds;

// The model and IMEI in this identity are what the expected answers to +GMM, +CGMM, +CGSN and
// %IMEI below contain.
const PhoneIdentity kPhone{"TAVO QM201", "351234567890123"};

// Feeds every fragment, in order, to one fresh modem and one PortOutput, then returns the joined
// text. State such as echo or CMEE carries across the fragments of one case.
std::string replyTo(const std::vector<std::string>& fragments, Faults faults = {}) {
  AtModem modem(kPhone, faults);
  PortOutput out;
  for (const std::string& fragment : fragments) modem.onBytes(fragment, out);
  return out.text();
}

// name becomes the test-name suffix, written lists the writes one by one, and expected is the
// whole reply.
struct Exchange {
  const char* name;
  std::vector<std::string> written;
  std::string expected;
};

class AtModemExchange : public ::testing::TestWithParam<Exchange> {};

TEST_P(AtModemExchange, AnswersAsAPhone) {
  EXPECT_EQ(replyTo(GetParam().written), GetParam().expected);
}

using namespace std::string_literals;

// A command line is echoed up to its "\r", except after ATE0. Its data lines and final result then
// each follow "\r\n". ATZ and AT&F bring echo back. A zero after "\r" produces nothing, and CMEE=7
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Commands, AtModemExchange,
    ::testing::Values(
        Exchange{"Model", {"AT+GMM\r\0"s}, "AT+GMM\r\r\nTAVO QM201\r\n\r\nOK\r\n"},
        Exchange{"Imei", {"AT%IMEI\r\0"s}, "AT%IMEI\r\r\n351234567890123\r\n\r\nOK\r\n"},
        Exchange{"Cgsn", {"AT+CGSN\r\0"s}, "AT+CGSN\r\r\n351234567890123\r\n\r\nOK\r\n"},
        Exchange{"Attention", {"AT\r"}, "AT\r\r\nOK\r\n"},
        Exchange{"LowerCase", {"at+gmm\r"}, "at+gmm\r\r\nTAVO QM201\r\n\r\nOK\r\n"},
        Exchange{"Unknown", {"AT+CPBR=1\r\0"s}, "AT+CPBR=1\r\r\nERROR\r\n"},
        Exchange{"LineFeedAfterReturn", {"AT\r\n"}, "AT\r\r\nOK\r\n"},
        Exchange{
            "Fragments", {"A", "T+G", "MM", "\r", "\0"s}, "AT+GMM\r\r\nTAVO QM201\r\n\r\nOK\r\n"},
        Exchange{"TwoCommandsInOneWrite",
                 {"AT\r\0AT+CGSN\r\0"s},
                 "AT\r\r\nOK\r\nAT+CGSN\r\r\n351234567890123\r\n\r\nOK\r\n"},
        Exchange{"NulInsideLineIsDropped", {"AT\0+GMM\r"s}, "AT+GMM\r\r\nTAVO QM201\r\n\r\nOK\r\n"},
        Exchange{"EmptyLinesAreIgnored", {"\r\r\0\r"s}, ""},
        Exchange{"NoReturnNoAnswer", {"AT+GMM"}, ""},
        Exchange{"Manufacturer", {"AT+CGMI\r"}, "AT+CGMI\r\r\nTAVO Mobile\r\n\r\nOK\r\n"},
        Exchange{"CgmmModel", {"AT+CGMM\r"}, "AT+CGMM\r\r\nTAVO QM201\r\n\r\nOK\r\n"},
        Exchange{"Revision", {"AT+CGMR\r"}, "AT+CGMR\r\r\nR1A014\r\n\r\nOK\r\n"},
        Exchange{"Information", {"ATI\r"}, "ATI\r\r\nTAVO Mobile\r\nTAVO QM201\r\n\r\nOK\r\n"},
        Exchange{"EchoOffUntilReset",
                 {"ATE0\r", "AT\r", "ATZ\r", "AT\r"},
                 "ATE0\r\r\nOK\r\n\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
        Exchange{"EchoOnAgain",
                 {"ATE0\r", "ATE1\r", "AT&F\r"},
                 "ATE0\r\r\nOK\r\n\r\nOK\r\nAT&F\r\r\nOK\r\n"},
        Exchange{"ErrorReporting",
                 {"AT+CMEE=1\r", "AT+CMEE?\r", "AT+CMEE=7\r"},
                 "AT+CMEE=1\r\r\nOK\r\nAT+CMEE?\r\r\n+CMEE: 1\r\n\r\nOK\r\n"
                 "AT+CMEE=7\r\r\nERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first kMaxLine + 1 characters of the reply are skipped. After them must come only ERROR and
// then the normal answer to AT, so the rest of the long line is dropped and does not spoil the
// next command.
TEST(AtModem, OverlongLineIsRefusedAndForgotten) {
  std::string reply = replyTo({std::string(5000, 'A') + "\r", "AT\r"});
  EXPECT_EQ(reply.substr(AtModem::kMaxLine + 1), "\r\nERROR\r\nAT\r\r\nOK\r\n");
}

struct FaultCase {
  const char* name;
  Faults faults;
  std::string expected;
};

class AtModemFault : public ::testing::TestWithParam<FaultCase> {};

// Every fault case sends the same line. For example, vanishAfter 0 cuts the answer after "TAVO",
// and echoNul echoes the trailing zero after "\r".
TEST_P(AtModemFault, ShapesTheAnswer) {
  EXPECT_EQ(replyTo({"AT+GMM\r\0"s}, GetParam().faults), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AtModemFault,
    ::testing::Values(FaultCase{"Silent", Faults{.silent = true}, ""},
                      FaultCase{"Error", Faults{.error = true}, "AT+GMM\r\r\nERROR\r\n"},
                      FaultCase{"Cme", Faults{.cmeError = 23}, "AT+GMM\r\r\n+CME ERROR: 23\r\n"},
                      FaultCase{"VanishAtOnce", Faults{.vanishAfter = 0}, "AT+GMM\r\r\nTAVO"},
                      FaultCase{"EchoedNul", Faults{.echoNul = true},
                                "AT+GMM\r\0\r\nTAVO QM201\r\n\r\nOK\r\n"s}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer splits into at least two chunks whose joined text is unchanged. The first chunk waits
// exactly the 300 ms of slow, and each later chunk waits longer than zero.
TEST(AtModem, PiecesComeWithPausesAndSlowWaitsBeforeTheFirst) {
  AtModem modem(kPhone, Faults{.pieces = true, .slow = milliseconds(300)});
  PortOutput out;
  modem.onBytes("AT\r", out);
  ASSERT_GE(out.chunks().size(), 2u);
  EXPECT_EQ(out.text(), "AT\r\r\nOK\r\n");
  EXPECT_EQ(out.chunks().front().delay, milliseconds(300));
  for (size_t i = 1; i < out.chunks().size(); ++i) EXPECT_GT(out.chunks()[i].delay.count(), 0);
}

// With vanishAfter 1, the first command is answered in full without hangUp. The second is cut
// after "351234", with its last chunk marked hangUp. Later writes produce nothing; clear() keeps
// each check to one command's output.
TEST(AtModem, VanishesAfterItsCommandsAndStaysGone) {
  AtModem modem(kPhone, Faults{.vanishAfter = 1});
  PortOutput out;
  modem.onBytes("AT\r", out);
  EXPECT_EQ(out.text(), "AT\r\r\nOK\r\n");
  EXPECT_FALSE(out.chunks().back().hangUp);
  out.clear();
  modem.onBytes("AT+CGSN\r", out);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out.chunks().back().hangUp);
  EXPECT_EQ(out.text(), "AT+CGSN\r\r\n351234");
  out.clear();
  modem.onBytes("AT\r", out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace orin::phone
