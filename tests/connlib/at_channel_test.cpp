// The channel over a real line to the virtual phone.
#include "orin/connlib/at_channel.h"

#include <gtest/gtest.h>

#include "LinkCore.h"
#include "orin/connlib/phone_rules.h"
#include "test_home.h"
#include "test_lines.h"

namespace orin::connlib {
namespace {

using orin::test::PhoneProcess;
using orin::test::RecordingLine;

class AtChannelTest : public orin::test::HomeTest {};

// ProbeModel opens the port itself, reads the model and leaves the channel closed again, as the
// last check confirms.
TEST_F(AtChannelTest, ProbeReadsTheModel) {
  PhoneProcess phone({"--model", "TAVO QM201"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  channel.setPort(phone.portNumber());
  std::string model;
  EXPECT_EQ(channel.ProbeModel(model), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(model, "TAVO QM201");
  EXPECT_EQ(IsModelTablePhone(model), 1);
  EXPECT_FALSE(channel.isOpen());
}

// The phone is started with faults that split and delay its answer, so QueryValue must keep
// reading until the whole answer has arrived instead of returning on the first piece.
TEST_F(AtChannelTest, QueryCollectsAnAnswerThatComesInPieces) {
  PhoneProcess phone({"--imei", "352099001761481", "--fault", "pieces", "--fault", "slow:300"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  channel.setPort(phone.portNumber());
  std::string imei;
  EXPECT_EQ(channel.QueryValue("AT%IMEI\r", imei), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(imei, "352099001761481");
}

// A +CME error answer gives NOANSWER and leaves the caller's string as it was. The number 23 from
// the error line is kept for lastErrorNumber.
TEST_F(AtChannelTest, ErrorAnswerIsRetriedOnceAndKeepsItsNumber) {
  PhoneProcess phone({"--fault", "cme:23"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  channel.setPort(phone.portNumber());
  std::string imei = "untouched";
  EXPECT_EQ(channel.QueryValue("AT+CGSN\r", imei), ATCM_RETURN_NOANSWER);
  EXPECT_EQ(imei, "untouched");
  EXPECT_EQ(channel.lastErrorNumber(), 23u);
}

// The line answers every command with the same error and records two identical commands: the first
// send and one repeat after the failure.
TEST_F(AtChannelTest, QuerySendsTheCommandAgainAfterAFailure) {
  RecordingLine line("\r\n+CME ERROR: 10\r\n", 3);
  ASSERT_TRUE(line.ready());
  AtChannel channel;
  channel.setPort(PortNumberFromText(line.portName()));
  std::string value;
  EXPECT_EQ(channel.QueryValue("AT+CGSN\r", value), ATCM_RETURN_NOANSWER);
  EXPECT_EQ(line.commands(), (std::vector<std::string>{"AT+CGSN\r", "AT+CGSN\r"}));
}

// The answer wraps the value in framing bytes, which QueryValue strips down to 12345. A successful
// answer means the command goes out only once.
TEST_F(AtChannelTest, SuccessfulQueryIsSentOnce) {
  RecordingLine line(
      "\r\n\x02"
      "12345\x03\r\n\r\nOK\r\n",
      3);
  ASSERT_TRUE(line.ready());
  AtChannel channel;
  channel.setPort(PortNumberFromText(line.portName()));
  std::string value;
  EXPECT_EQ(channel.QueryValue("AT%IMEI\r", value), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(value, "12345");
  EXPECT_EQ(line.commands(), std::vector<std::string>{"AT%IMEI\r"});
}

TEST_F(AtChannelTest, PortsAboveNineOpenThroughTheDevicePrefix) {
  RecordingLine line("\r\nTAVO M100\r\nOK\r\n", 10);
  ASSERT_TRUE(line.ready());
  // This makes sure the line's port number really has two digits before the probe opens it.
  ASSERT_GE(PortNumberFromText(line.portName()), 10);
  AtChannel channel;
  channel.setPort(PortNumberFromText(line.portName()));
  std::string model;
  EXPECT_EQ(channel.ProbeModel(model), ATCM_RETURN_SUCCESS);
  EXPECT_EQ(model, "TAVO M100");
}

TEST_F(AtChannelTest, PortFailures) {
  // Without setPort the channel has no port, so both calls give NOPORT. With port 77 they give
  // PORTFAIL, and Send on a channel never opened gives NotOpen.
  AtChannel channel;
  std::string value;
  EXPECT_EQ(channel.ProbeModel(value), ATCM_RETURN_NOPORT);
  EXPECT_EQ(channel.QueryValue("AT%IMEI\r", value), ATCM_RETURN_NOPORT);
  channel.setPort(77);  // no such port
  EXPECT_EQ(channel.ProbeModel(value), ATCM_RETURN_PORTFAIL);
  EXPECT_EQ(channel.QueryValue("AT%IMEI\r", value), ATCM_RETURN_PORTFAIL);
  EXPECT_EQ(channel.Send("AT\r", true), AtResult::NotOpen);
}

TEST_F(AtChannelTest, PortHeldByAnotherProgramIsInUse) {
  PhoneProcess phone({"--fault", "busy"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  channel.setPort(phone.portNumber());
  std::string value;
  // The two calls report a held port differently: QueryValue gives USEDSUB, while ProbeModel gives
  // only PORTFAIL.
  EXPECT_EQ(channel.QueryValue("AT%IMEI\r", value), ATCM_RETURN_USEDSUB);
  EXPECT_EQ(channel.ProbeModel(value), ATCM_RETURN_PORTFAIL);
}

TEST_F(AtChannelTest, PhoneVanishingMidAnswerIsAReadFailure) {
  PhoneProcess phone({"--fault", "vanish:0"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  ASSERT_TRUE(channel.Open(phone.portNumber(), AtChannel::kBaud));
  // The phone drops away during its answer. Send reports ReadFailed and leaves no partial response
  // behind.
  EXPECT_EQ(channel.Send("AT+GMM\r", true), AtResult::ReadFailed);
  EXPECT_TRUE(channel.response().empty());
}

TEST_F(AtChannelTest, FloodingPhoneEndsTheCommandWithBoundedAnswer) {
  PhoneProcess phone({"--fault", "flood"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  ASSERT_TRUE(channel.Open(phone.portNumber(), AtChannel::kBaud));
  // The phone sends without end, and the answer limit makes Send stop with ReadFailed and an empty
  // response instead of collecting forever.
  EXPECT_EQ(channel.Send("AT+GMM\r", true), AtResult::ReadFailed);
  EXPECT_TRUE(channel.response().empty());
}

// The one slow case: about six seconds of silence end the command.
TEST_F(AtChannelTest, SilentPhoneEndsTheCommandAfterTheSilenceLimit) {
  PhoneProcess phone({"--fault", "silent"});
  ASSERT_TRUE(phone.ready());
  AtChannel channel;
  ASSERT_TRUE(channel.Open(phone.portNumber(), AtChannel::kBaud));
  // No answer at all ends in Silence, and the channel can still be closed afterwards.
  EXPECT_EQ(channel.Send("AT+GMM\r", true), AtResult::Silence);
  EXPECT_TRUE(channel.Close());
}

TEST_F(AtChannelTest, PlainProbeNeedsOnlyAnOpenablePort) {
  PhoneProcess phone({"--fault", "silent"});
  ASSERT_TRUE(phone.ready());
  // The phone never answers, yet PlainProbePort succeeds, so it needs only to open the named port;
  // the absent COM77 fails.
  EXPECT_TRUE(PlainProbePort(phone.portName()));
  EXPECT_FALSE(PlainProbePort("COM77"));
}

}  // namespace
}  // namespace orin::connlib
