#pragma once
// The phone operations over one serial port: a channel lives for one
// operation (set the port, run one probe or query, destroy it). Each probe
// or query opens the port, sends one command (a query retries once), and
// closes the port again.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "orin/connlib/at_protocol.h"
#include "orin/platform/serial.h"

namespace orin::connlib {

class AtChannel {
 public:
  static constexpr uint32_t kBaud = 115200;

  AtChannel() = default;
  ~AtChannel();
  AtChannel(const AtChannel&) = delete;
  AtChannel& operator=(const AtChannel&) = delete;

  void setPort(int portNumber) { m_nPort = portNumber; }
  // A flag another thread may raise to abandon the command in progress: the
  // answer is then treated as a failed read and the port is let go.
  void setCancel(const std::atomic<bool>* cancelled) { m_pCancelled = cancelled; }
  int port() const { return m_nPort; }

  // Opens port n in raw 8N1 at the baud. On failure the system error is in
  // platform::lastError().
  bool Open(int portNumber, uint32_t baud);
  bool Close();
  bool isOpen() const { return m_port != nullptr; }

  // Writes the command and, when `awaitAnswer`, collects the answer.
  AtResult Send(const std::string& command, bool awaitAnswer);

  // "AT+GMM": 1 = model read, 2 = no final "OK", 3 = port not opened,
  // -1 = no port number (the ATCM_RETURN_ codes).
  int ProbeModel(std::string& model);
  // One command, retried once after 2 s: 1 = value read, 2 = no final
  // "OK", 3 = port not opened, 7 = port in use, -1 = no port number.
  int QueryValue(const std::string& command, std::string& value);

  // The cleaned-up answer of the last command that ended with "OK".
  const std::string& response() const { return m_strResponse; }
  uint32_t lastErrorNumber() const { return m_nLastErrorNumber; }

 private:
  enum class ReadStatus { Bytes, Empty, Failed };
  bool writeCommand(const std::string& command);
  ReadStatus readCycle(std::string& bytes);

  // How long the line may stay silent after a whole empty read cycle before
  // a command is given up (about six seconds of silence in all).
  std::chrono::seconds silenceLimit() const {
    return std::chrono::seconds(m_nSilenceBase / m_nSilenceDivisor);
  }

  int32_t m_nPort = -1;
  uint32_t m_nLastErrorNumber = 0;
  uint32_t m_nSilenceBase = 1000;
  std::string m_strResponse;
  std::unique_ptr<platform::SerialPort> m_port;
  // Never 0, so that a Send before any probe has a limit too: 1000 / 300 = 3 s.
  uint32_t m_nSilenceDivisor = 300;
  const std::atomic<bool>* m_pCancelled = nullptr;
};

// The music manager's quick test of a port: open it, write "AT+GMM\r",
// wait 100 ms and read once. True when the open, the write and the read all
// succeed, whatever was read.
bool PlainProbePort(const std::string& portName);

}  // namespace orin::connlib
