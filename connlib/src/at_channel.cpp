/*
 * Drives one serial port for AT commands. Open configures the port; Send writes a command and
 * feeds each read cycle to an AnswerCollector until that reports a result or the line stays silent
 * too long. ProbeModel and QueryValue wrap open, send, clean-up and close into one call, and each
 * releases the port in m_port before returning, as Close and the destructor also do. m_strResponse
 * holds only an answer that ended in OK, and the cancel flag is checked at every read turn.
 */
#include "orin/connlib/at_channel.h"

#include <string_view>
#include <thread>

#include "LinkCore.h"
#include "orin/connlib/phone_rules.h"
#include "orin/platform/debug.h"
#include "orin/platform/errors.h"

namespace orin::connlib {

namespace platform = orin::platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kModelCommand = "AT+GMM\r";
// One read takes at most what fits the 32,000-byte receive buffer with its
// terminator.
constexpr size_t kReceiveBuffer = 32000;
constexpr int kTurnsPerCycle = 50;
constexpr auto kTurnSleep = 10ms;
constexpr auto kEmptyTurnWait = 50ms;
constexpr auto kBeforeWrite = 50ms;
constexpr auto kBetweenCycles = 20ms;
constexpr auto kRetryDelay = 2000ms;

// A port the user may not open looks to the caller like any port that
// cannot be opened; the debug output tells why.
void noteNoPermission(const std::string& path) {
  // The device name behind the path is used only in the message; a path that cannot be resolved
  // shows empty parentheses.
  const std::string device = platform::resolvePortName(path).value_or("");
  platform::OutputDebugString("[LINKCORE] Cannot open " + path + " (" + device +
                              "): permission denied");
}

}  // namespace

AtChannel::~AtChannel() { Close(); }

bool AtChannel::Open(int portNumber, uint32_t baud) {
  // Any port already open is released first, so one channel never holds two ports.
  if (m_port) Close();
  platform::ErrorCode error = platform::kErrorSuccess;
  const std::string path = portPath(portNumber);
  auto port = platform::SerialPort::open(path, error);
  if (!port) {
    if (error == platform::kErrorPrivilegeNotHeld) noteNoPermission(path);
    platform::setLastError(error);
    return false;
  }
  // If any setup step fails, the newly opened port is dropped when the local pointer goes out of
  // scope, and the result is a general failure, not the system error.
  if (!port->configure(baud, 'N', 8, 1) || !port->setRts(true) || !port->purge()) {
    platform::setLastError(platform::kErrorGenFailure);
    return false;
  }
  m_port = std::move(port);
  return true;
}

bool AtChannel::Close() {
  if (!m_port) return true;
  m_port->purge();
  m_port.reset();
  return true;
}

bool AtChannel::writeCommand(const std::string& command) {
  // The command goes out with its terminating zero byte.
  const size_t size = command.size() + 1;
  return m_port->purge() &&
         m_port->write(command.c_str(), size, 1000ms) == static_cast<ssize_t>(size);
}

// Up to 50 turns of: a short sleep, then take what waits; when nothing
// waits, wait up to 50 ms for the line (and no longer than that once bytes
// come in). About three seconds when the line stays silent.
AtChannel::ReadStatus AtChannel::readCycle(std::string& bytes) {
  for (int turn = 0; turn < kTurnsPerCycle; ++turn) {
    if (m_pCancelled && m_pCancelled->load()) return ReadStatus::Failed;
    std::this_thread::sleep_for(kTurnSleep);
    // The buffer is set to full size before each read and then cut to the count read, so the
    // caller sees only the new bytes.
    bytes.resize(kReceiveBuffer - 1);
    const ssize_t got = m_port->read(bytes.data(), bytes.size());
    if (got < 0) return ReadStatus::Failed;
    bytes.resize(static_cast<size_t>(got));
    if (got > 0) return ReadStatus::Bytes;
    // The result of the wait is ignored; the next turn simply reads again.
    m_port->waitReadable(kEmptyTurnWait);
  }
  return ReadStatus::Empty;
}

AtResult AtChannel::Send(const std::string& command, bool awaitAnswer) {
  if (!m_port) return AtResult::NotOpen;
  m_strResponse.clear();
  std::this_thread::sleep_for(kBeforeWrite);
  if (!writeCommand(command)) return AtResult::WriteFailed;
  if (!awaitAnswer) return AtResult::Ok;

  std::this_thread::sleep_for(kBetweenCycles);
  AnswerCollector collector(command);
  // Set at the first empty cycle and cleared when bytes arrive, so only unbroken silence counts.
  // With divisor 300 the limit is 1000 / 300 = 3 s, so the end of the second empty cycle of about
  // 3 s returns Silence.
  std::optional<Clock::time_point> silentSince;
  std::string bytes;
  for (;;) {
    switch (readCycle(bytes)) {
      case ReadStatus::Failed: return AtResult::ReadFailed;
      case ReadStatus::Bytes:
        if (std::optional<AtResult> result = collector.add(bytes)) {
          if (*result == AtResult::Ok) m_strResponse = collector.answer();
          // Among the collector's results, only the error answers (Error to ExtError) rank at or
          // above Error, so only they record an error number.
          if (*result >= AtResult::Error) m_nLastErrorNumber = collector.errorNumber();
          return *result;
        }
        silentSince.reset();
        break;
      case ReadStatus::Empty:
        if (!silentSince) silentSince = Clock::now();
        if (Clock::now() - *silentSince >= silenceLimit()) return AtResult::Silence;
        break;
    }
    std::this_thread::sleep_for(kBetweenCycles);
  }
}

int AtChannel::ProbeModel(std::string& model) {
  if (m_nPort < 0) return ATCM_RETURN_NOPORT;
  if (!Open(m_nPort, kBaud)) {
    Close();
    return ATCM_RETURN_PORTFAIL;
  }
  // The send result is not checked. Send clears m_strResponse and fills it only on OK, so
  // cleanAnswer decides success.
  Send(kModelCommand, true);
  std::optional<std::string> cleaned = cleanAnswer(m_strResponse, kModelCommand, false);
  Close();
  if (!cleaned) return ATCM_RETURN_NOANSWER;
  model = std::move(*cleaned);
  return ATCM_RETURN_SUCCESS;
}

int AtChannel::QueryValue(const std::string& command, std::string& value) {
  if (m_nPort < 0) return ATCM_RETURN_NOPORT;
  if (!Open(m_nPort, kBaud)) {
    const platform::ErrorCode error = platform::lastError();
    Close();
    // Access denied means another program holds the port and gives ATCM_RETURN_USEDSUB; any other
    // open failure gives ATCM_RETURN_PORTFAIL.
    return error == platform::kErrorAccessDenied ? ATCM_RETURN_USEDSUB : ATCM_RETURN_PORTFAIL;
  }
  if (Send(command, true) != AtResult::Ok) {
    // There is one retry after 2 s, and its result is again left to cleanAnswer.
    std::this_thread::sleep_for(kRetryDelay);
    Send(command, true);
  }
  // STX/ETX framing is removed for queried values, but ProbeModel does not remove it.
  std::optional<std::string> cleaned = cleanAnswer(m_strResponse, command, true);
  Close();
  if (!cleaned) return ATCM_RETURN_NOANSWER;
  value = std::move(*cleaned);
  return ATCM_RETURN_SUCCESS;
}

bool PlainProbePort(const std::string& portName) {
  const std::string path = PortNumberFromText(portName) >= 11 ? "\\\\.\\" + portName : portName;
  platform::ErrorCode error = platform::kErrorSuccess;
  auto port = platform::SerialPort::open(path, error);
  if (!port) return false;
  const std::string_view command = kModelCommand;  // without the zero byte
  if (port->write(command.data(), command.size()) != static_cast<ssize_t>(command.size()))
    return false;
  std::this_thread::sleep_for(100ms);
  std::string buffer(19200, '\0');
  return port->read(buffer.data(), buffer.size()) >= 0;
}

}  // namespace orin::connlib
