// The exported entry points of LinkCore.
#include <strings.h>

#include <array>
#include <string>

#include "LinkCore.h"
#include "conn_info_file.h"
#include "launcher_notice.h"
#include "orin/connlib/at_channel.h"
#include "orin/connlib/phone_rules.h"
#include "orin/platform/debug.h"

namespace {

using namespace orin::linkcore;
using orin::connlib::AtChannel;
using orin::platform::OutputDebugString;

// The connection file, found when the library is loaded, so that a loader
// that never calls DllProcessAttach (a plain dlopen, Python's ctypes) still
// reaches it.
std::string g_connInfoPath = locateConnInfoFile();

// A fresh accessor is built on each call, so a path set later by DllProcessAttach is seen by every
// entry point called after it.
ConnInfoFile connInfo() { return ConnInfoFile(g_connInfoPath); }

constexpr const char* kNoPhoneName = "[LINKCORE] not existence Phone Name in common data File";
constexpr const char* kNoPortName = "[LINKCORE] not existence Port Name in common data File";
constexpr const char* kNoDeviceName = "[LINKCORE] not existence Device Name in common data File";
constexpr const char* kConnectFailed = "[LINKCORE] Connect Faild";
constexpr const char* kConnectFailedOtherPhone = "[LINKCORE] Connect Faild - 4";
constexpr const char* kConnectFailedNoInfo = "[LINKCORE] Connect Faild - 5";

// Indexed by tool number minus one: CONN_SUBAPP_MOBILEDESK (1) maps to "Mobiledesk" and
// CONN_SUBAPP_TEXTBAY (9) to "Textbay". Conn_SetConnectPhone writes these texts and
// Conn_GetSubAppName maps them back to numbers.
constexpr std::array<const char*, 9> kSubAppNames = {"Mobiledesk", "Syncwell",   "Webhop",
                                                     "Vaultkeep",  "Vibo",       "Syncora",
                                                     "Filebay",    "Peoplebook", "Textbay"};

// The CONN_TRANS value under which a model-table phone is reached through CONN_PORT instead of its
// data-modem port.
constexpr int32_t kModelTableBluetooth = 23;

// A null text from the caller becomes an empty value and is never dereferenced.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

// Case-insensitive comparison, used for sub-app names, IMEIs and the device text.
bool sameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The registered phone as the checking entry points see it.
struct RegisteredPhone {
  int32_t transport = 0;
  std::string phone, port, modem, device, imei;
  bool modelTable = false;

  // A model-table phone is reached through its data-modem port, except over
  // Bluetooth.
  bool usesModemPort() const { return modelTable && transport != kModelTableBluetooth; }
  const std::string& portText() const { return usesModemPort() ? modem : port; }
};

RegisteredPhone readRegisteredPhone(const ConnInfoFile& file) {
  RegisteredPhone reg;
  reg.transport = file.readInt(kKeyTrans);
  reg.phone = file.read(kKeyPhone);
  reg.port = file.read(kKeyPort);
  reg.modelTable = orin::connlib::IsModelTablePhone(reg.phone) == 1;
  // CONN_MODEM is read only when it will be used, so for other phones modem stays empty and
  // portText gives CONN_PORT.
  if (reg.usesModemPort()) reg.modem = file.read(kKeyModem);
  reg.device = file.read(kKeyDevice);
  reg.imei = file.read(kKeyImei);
  return reg;
}

// Asks the phone on the registered port for its IMEI.
int queryImei(const RegisteredPhone& reg, std::string& imei) {
  AtChannel channel;
  // The port number comes from the modem text for modem-port phones and from CONN_PORT otherwise;
  // for example "USB[COM5]" gives port 5.
  channel.setPort(orin::connlib::PortNumberFromText(reg.portText()));
  return channel.QueryValue(orin::connlib::ImeiCommand(reg.phone), imei);
}

}  // namespace

extern "C" {

int DllProcessAttach(void) {
  // The path is kept for the life of the process: loading the library again
  // while it is loaded neither reads the registry again nor loses the path.
  if (g_connInfoPath.empty()) g_connInfoPath = locateConnInfoFile();
  // Returns 1 only when a connection file path is known.
  return g_connInfoPath.empty() ? 0 : 1;
}

// Always returns 1, and all three keys are written even when a text is empty or null.
int32_t Conn_WriteComData(const char* device, const char* port, const char* phone) {
  const ConnInfoFile file = connInfo();
  file.write(kKeyPhone, text(phone));
  file.write(kKeyPort, text(port));
  file.write(kKeyDevice, text(device));
  return 1;
}

int32_t Conn_WriteConnData(const char* value, int32_t key) {
  static constexpr const char* kKeys[] = {kKeyPhone, kKeyDevice, kKeyPort,
                                          kKeyTrans, kKeyImei,   kKeyModem};
  // Key numbers 1 to 6 index kKeys from zero, so key 4 writes CONN_TRANS. Any other key writes
  // nothing but still returns 1.
  if (key >= CONN_KEY_PHONE && key <= CONN_KEY_MODEM) connInfo().write(kKeys[key - 1], text(value));
  return 1;
}

int32_t Conn_SetConnectPhone(int32_t tool) {
  // Tool numbers outside 1..9, CONN_SUBAPP_NONE included, return 0 and leave CONN_USEAPP
  // unchanged.
  if (tool < CONN_SUBAPP_MOBILEDESK || tool > CONN_SUBAPP_TEXTBAY) return 0;
  connInfo().write(kKeyUseApp, kSubAppNames[tool - 1]);
  return 1;
}

int32_t Conn_GetSubAppName(void) {
  const std::string useApp = connInfo().read(kKeyUseApp);
  if (useApp.empty()) return CONN_SUBAPP_NONE;
  // A stored name that matches no table entry gives CONN_SUBAPP_NONE, the same as an empty one.
  for (size_t i = 0; i < kSubAppNames.size(); ++i)
    if (sameText(useApp, kSubAppNames[i])) return static_cast<int32_t>(i + 1);
  return CONN_SUBAPP_NONE;
}

int32_t Conn_DisConnectPhone(void) {
  connInfo().remove(kKeyUseApp);
  return 1;
}

int32_t Conn_IrrgrDisConn(void) {
  const ConnInfoFile file = connInfo();
  // CONN_IMEI and CONN_MODEM are kept. The other five keys are removed before the launcher is told
  // of the disconnect.
  for (const char* key : {kKeyPhone, kKeyPort, kKeyDevice, kKeyUseApp, kKeyTrans}) file.remove(key);
  notifyLauncher(CONN_MSG_DISCONNECTED);
  return 1;
}

int32_t GetConnCommData(ConnCommData* record) {
  if (!record) return 0;
  const ConnInfoFile file = connInfo();
  // Each check below stops at the first missing value and returns 0. Fields copied before that
  // point keep what was read; later fields stay as the caller passed them.
  record->transport = file.readInt(kKeyTrans);
  if (record->transport == 0) {
    OutputDebugString(kNoPhoneName);
    return 0;
  }
  const std::string phone = file.read(kKeyPhone);
  copyField(record->phone, phone);
  if (phone.empty()) {
    OutputDebugString(kNoPhoneName);
    return 0;
  }
  // The modem field is cleared early so that a record returned at any later check carries no old
  // modem text. It is filled from the file only at the end.
  copyField(record->modem, "");
  const std::string port = file.read(kKeyPort);
  copyField(record->port, port);
  if (port.empty()) {
    OutputDebugString(kNoPortName);
    return 0;
  }
  const std::string device = file.read(kKeyDevice);
  copyField(record->device, device);
  if (device.empty()) {
    OutputDebugString(kNoDeviceName);
    return 0;
  }
  copyField(record->imei, file.read(kKeyImei));
  copyField(record->modem, file.read(kKeyModem));
  return 1;
}

int32_t Conn_IsEnableConnected(ConnCommData* record) {
  const ConnInfoFile file = connInfo();
  const RegisteredPhone reg = readRegisteredPhone(file);

  // The caller's record is copied in, so every field is overwritten in one assignment further
  // down. A null record still runs the whole check.
  ConnCommData filled{};
  if (record) filled = *record;
  filled.transport = reg.transport;
  copyField(filled.phone, reg.phone);
  // A missing transport or phone is only logged here. Completeness depends only on the port, the
  // modem when it is needed, and the IMEI.
  if (reg.transport == 0) OutputDebugString(kNoPhoneName);
  if (reg.phone.empty()) OutputDebugString(kNoPhoneName);
  copyField(filled.port, reg.port);
  bool complete = true;
  if (reg.port.empty()) {
    OutputDebugString(kNoPortName);
    complete = false;
  }
  copyField(filled.modem, reg.modem);
  // Only a phone that uses its modem port needs CONN_MODEM; other phones connect through
  // CONN_PORT.
  if (reg.usesModemPort() && reg.modem.empty()) complete = false;
  copyField(filled.device, reg.device);
  if (reg.device.empty()) OutputDebugString(kNoDeviceName);
  copyField(filled.imei, reg.imei);
  if (reg.imei.empty()) complete = false;
  if (record) *record = filled;

  if (!complete) {
    OutputDebugString(kConnectFailedNoInfo);
    notifyLauncher(CONN_MSG_DISCONNECTED);
    return ATCM_RETURN_NOINFO;
  }
  std::string imei;
  // Success also needs the answered IMEI to match the registered one, ignoring case. A different
  // IMEI means another phone is on the port.
  switch (queryImei(reg, imei)) {
    case ATCM_RETURN_SUCCESS:
      if (!sameText(imei, reg.imei)) {
        OutputDebugString(kConnectFailedOtherPhone);
        notifyLauncher(CONN_MSG_DISCONNECTED);
        return ATCM_RETURN_OTHERPHONE;
      }
      notifyLauncher(sameText(reg.device, "Bluetooth") ? CONN_MSG_CONNECTED_BLUETOOTH
                                                       : CONN_MSG_CONNECTED_USB);
      return ATCM_RETURN_SUCCESS;
    case ATCM_RETURN_USEDSUB:
      // A busy port counts as held by a sub-app only when CONN_USEAPP is set; otherwise it reads
      // as no answer. In neither case is the launcher told.
      return file.read(kKeyUseApp).empty() ? ATCM_RETURN_NOANSWER : ATCM_RETURN_USEDSUB;
    default:
      OutputDebugString(kConnectFailed);
      notifyLauncher(CONN_MSG_DISCONNECTED);
      return ATCM_RETURN_NOANSWER;
  }
}

int32_t Conn_DivisionDevice(void) {
  const RegisteredPhone reg = readRegisteredPhone(connInfo());
  if (reg.transport == 0) {
    OutputDebugString(kNoPhoneName);
    return ATCM_RETURN_NOINFO;
  }
  // Unlike Conn_IsEnableConnected, this check also requires the device text, and it checks the
  // port text that is actually queried.
  if (reg.phone.empty() || reg.device.empty() || reg.portText().empty() || reg.imei.empty())
    return ATCM_RETURN_NOINFO;
  std::string imei;
  const int result = queryImei(reg, imei);
  switch (result) {
    case ATCM_RETURN_SUCCESS:
      if (sameText(imei, reg.imei)) return ATCM_RETURN_SUCCESS;
      notifyLauncher(CONN_MSG_DISCONNECTED);
      return ATCM_RETURN_OTHERPHONE;
    // A port in use sends no disconnect message. Other failures pass the query's code through, for
    // example 3 for a port that would not open.
    case ATCM_RETURN_USEDSUB: return ATCM_RETURN_USEDSUB;
    default:
      OutputDebugString(kConnectFailed);
      notifyLauncher(CONN_MSG_DISCONNECTED);
      return result;
  }
}

// Only the port text is used. The result is ProbeModel's code for "AT+GMM", and the model it reads
// is discarded.
int32_t Conn_IsVaildConnectInfo(const char* /*device*/, const char* port, const char* /*phone*/) {
  AtChannel channel;
  channel.setPort(orin::connlib::PortNumberFromText(text(port)));
  std::string model;
  return channel.ProbeModel(model);
}

}  // extern "C"
