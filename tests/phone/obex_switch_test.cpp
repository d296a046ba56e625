// A switchable port's modes driven without a line: which bytes switch it to
// OBEX, and when a silence gives the port back to AT commands.
#include <gtest/gtest.h>

#include "obex_switch_service.h"
#include "personality.h"
#include "test_home.h"

namespace orin::phone {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string kConnect = "\x80\x00\x07\x10\x00\xff\xff"s;
const std::string kDisconnect = "\x81\x00\x03"s;
// The beginning of a PUT packet announcing 0x100 bytes.
const std::string kPartialPacket = "\x02\x01\x00\x48"s;

class ObexSwitchTest : public test::HomeTest {
 protected:
  ObexSwitchTest() {
    options_.store.dir = home().path() / "store";
    port_ = std::make_unique<ObexSwitchService>(phoneModem(options_), fileStoreService(options_),
                                                ObexSwitchService::Entry::CommandOrConnect);
  }

  std::string send(const std::string& bytes) {
    PortOutput out;
    port_->onBytes(bytes, out);
    return out.text();
  }

  static bool obexSuccess(const std::string& answer) {
    return !answer.empty() && static_cast<uint8_t>(answer[0]) == 0xA0;
  }

  PhoneOptions options_;
  std::unique_ptr<ObexSwitchService> port_;
};

TEST_F(ObexSwitchTest, CommandModeUntilConnectAndAfterDisconnect) {
  EXPECT_EQ(send("AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_TRUE(obexSuccess(send(kConnect)));
  EXPECT_EQ(send(kDisconnect), "\xA0\x00\x03"s);
  EXPECT_EQ(send("\x05garbage AT\r"s), "AT\r\r\nOK\r\n");  // noise before AT is dropped
  EXPECT_EQ(send("AT+CPROT=0\r"), "AT+CPROT=0\r\r\nCONNECT\r\n");
  EXPECT_TRUE(obexSuccess(send(kConnect)));
}

TEST_F(ObexSwitchTest, ALongSilenceEndsObexModeOnlyWithoutASession) {
  EXPECT_EQ(send("AT+CPROT=0\r"), "AT+CPROT=0\r\r\nCONNECT\r\n");
  port_->onQuiet(ObexSwitchService::kObexTimeout);
  EXPECT_EQ(send("AT\r"), "AT\r\r\nOK\r\n");

  EXPECT_TRUE(obexSuccess(send(kConnect)));
  port_->onQuiet(ObexSwitchService::kObexTimeout);
  EXPECT_EQ(send(kDisconnect), "\xA0\x00\x03"s);  // the session was kept
}

TEST_F(ObexSwitchTest, AnUnfinishedPacketIsGivenUpAfterTheGap) {
  EXPECT_TRUE(obexSuccess(send(kConnect)));
  EXPECT_EQ(send(kPartialPacket), "");
  port_->onQuiet(ObexSession::kPacketGap - 1ms);
  EXPECT_EQ(send(kDisconnect), "");  // still taken as part of the packet
  port_->onQuiet(ObexSession::kPacketGap);
  EXPECT_EQ(send(kDisconnect), "\xA0\x00\x03"s);
}

TEST_F(ObexSwitchTest, TheLineDroppingEndsObexModeAndTheSession) {
  EXPECT_TRUE(obexSuccess(send(kConnect)));
  EXPECT_EQ(send(kPartialPacket), "");
  port_->onLineDropped();
  EXPECT_EQ(send("AT\r"), "AT\r\r\nOK\r\n");
}

}  // namespace
}  // namespace orin::phone
