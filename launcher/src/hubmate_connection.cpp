// The launcher's view of the phone: the check at start, device arrivals
// and removals, and the connection messages of LinkCore and the wizard.
#include <QSocketNotifier>

#include "LinkCore.h"
#include "hub_link_core.h"
#include "hub_log.h"
#include "hub_options.h"
#include "hubmate_dlg.h"
#include "orin/common/registry_key.h"
#include "tool_catalogue.h"

namespace orin::launcher {

namespace {

// A result counts as usable only for success or the used-sub result; any other result, the
// other-phone one included, is treated as no phone.
bool usableConnection(int result) {
  return result == ATCM_RETURN_SUCCESS || result == ATCM_RETURN_USEDSUB;
}

// 2 for a record of the device "USB" (exactly), else 3.
int kindOfDevice(const std::string& device) { return device == "USB" ? 2 : 3; }

// Read fresh on each call from the suite's common key in the local machine hive; an empty text
// stops both OnWizardSetting and OnDeviceChange from starting the security wizard.
std::string linkstepProcName() {
  return common::RegistryKey(platform::Hive::LocalMachine, common::kSuiteCommonKey)
      .readText("LinkstepProcName");
}

}  // namespace

// Status 1 is the not-connected state that statusText and showState test for; the lists are
// rebuilt before the status is drawn, so phone-bound rows are already disabled.
void CHubmateDlg::PhoneNotReady() {
  m_bPhoneConnected = 0;
  m_nUIStatus = 1;
  RefreshToolLists();
  showState();
}

// kind becomes m_nUIStatus (2 for a USB record, 3 otherwise, as kindOfDevice gives). The model is
// written to the config, so the next start reads this model's tool switches.
void CHubmateDlg::PhoneReady(int kind, const std::string& model) {
  m_bPhoneConnected = 1;
  m_strPhoneModel = model;
  m_nUIStatus = kind;
  setSyncRunning(whichToolRuns());
  RefreshToolLists();
  showState();
  CSuiteConfig(m_strConfigPath).writeModel(m_strPhoneModel);
}

// A missing check result leaves all state alone. An unusable result shows not connected and opens
// the wizard without the not-installed message. A usable one with ConnStart 0 marks the phone
// ready; any other ConnStart value shows not connected and may start the security wizard.
void CHubmateDlg::OnWizardSetting() {
  auto check = connIsEnableConnected();
  if (!check) return;
  HUB_LOG("iReturn : %d", check->result);
  if (!usableConnection(check->result)) {
    PhoneNotReady();
    LaunchWizard(false);
    return;
  }
  auto connStart = readConnStartForCheck();
  if (!connStart) return;
  if (*connStart == 0) {
    PhoneReady(kindOfDevice(check->record.device), check->record.phone);
    return;
  }
  PhoneNotReady();
  if (!linkstepProcName().empty()) LaunchSecurityWizard();
}

void CHubmateDlg::registerDeviceNotifications() {
  m_deviceMonitor = platform::DeviceChangeMonitor::create();
  if (!m_deviceMonitor) return;
  m_pDeviceNotifier = new QSocketNotifier(m_deviceMonitor->fd(), QSocketNotifier::Read, this);
  // The notifier fires when the monitor's descriptor turns readable; an empty set of changes
  // produces no device event.
  connect(m_pDeviceNotifier, &QSocketNotifier::activated, this, [this] {
    // The changes of one burst (a phone brings several interfaces) are
    // handled as one event.
    if (!m_deviceMonitor->takeChanges().empty()) OnDeviceChange();
  });
}

// The phone is first released through FreePhone, which does nothing while another suite tool runs.
void CHubmateDlg::OnDeviceChange() {
  FreePhone();
  auto result = connDivisionDevice();
  if (!result) return;
  HUB_LOG("Conn_DivisionDevice : %d", *result);
  if (usableConnection(*result)) {
    HUB_LOG("iReturn = ATCM_RETURN_SUCCESS or ATCM_RETURN_USEDSUB");
    auto connStart = readConnStartForCheck();
    if (!connStart) return;
    if (*connStart == 0) {
      // A phone already shown as ready (status 2 or 3) is not made ready again, so a repeated
      // arrival does not rewrite the config.
      if (m_nUIStatus != 2 && m_nUIStatus != 3) {
        if (auto record = getConnCommData())
          PhoneReady(kindOfDevice(record->device), record->phone);
      }
      return;
    }
    HUB_LOG("RETURN:1------------ m_nUIStatus : %d", m_nUIStatus);
    // WM_CHANGE_DCON reaches OnChangeDcon, which drops the status to 1; the test skips the message
    // when the status is already 1.
    if (m_nUIStatus != 1) sendMessage(WM_CHANGE_DCON);
    HUB_LOG("RETURN:1------------ m_bLinkstepFirst : %d", m_bLinkstepFirst);
    if (!linkstepProcName().empty() && m_bLinkstepFirst && !IsOtherToolRunning(false, false)) {
      LaunchSecurityWizard();
      // The security wizard starts once per usable connection; only an unusable result sets
      // m_bLinkstepFirst again.
      m_bLinkstepFirst = 0;
    }
    return;
  }
  m_bLinkstepFirst = 1;
  if (m_nUIStatus != 1) PhoneNotReady();
  // Only the other-phone result opens the wizard; other failures just show not connected.
  if (*result == ATCM_RETURN_OTHERPHONE) LaunchWizard(false);
}

platform::LResult CHubmateDlg::OnChangeDcon(platform::WParam, platform::LParam) {
  if (m_nUIStatus != 1) {
    HUB_LOG("OnChangeDcon : m_nUIStatus %d -> 1", m_nUIStatus);
    PhoneNotReady();
  }
  return 0;
}

platform::LResult CHubmateDlg::OnBtnChangeUSBWizard(platform::WParam, platform::LParam) {
  HUB_LOG("OnBtnChangeUSBWizard");
  // Kind 2 matches the number kindOfDevice gives for a USB record.
  OnWizardConnected(2);
  return 0;
}

platform::LResult CHubmateDlg::OnBtnChangeBTHWizard(platform::WParam, platform::LParam) {
  HUB_LOG("OnBtnChangeBTHWizard");
  // Kind 3 matches the number kindOfDevice gives for any record that is not USB.
  OnWizardConnected(3);
  return 0;
}

void CHubmateDlg::OnWizardConnected(int kind) {
  auto record = getConnCommData();
  if (!record) return;
  // The same kind and model already shown means nothing to redraw; a new kind or model rebuilds
  // the lists and rewrites the config's model.
  if (m_nUIStatus == kind && record->phone == m_strPhoneModel) return;
  PhoneReady(kind, record->phone);
}

}  // namespace orin::launcher
