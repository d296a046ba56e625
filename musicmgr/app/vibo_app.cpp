#include "vibo_app.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <filesystem>

#include "orin/common/message_box.h"
#include "orin/common/program_text.h"
#include "orin/common/single_instance.h"
#include "orin/common/win_messages.h"
#include "orin/platform/window.h"
#include "settings/app_settings.h"
#include "start_rules.h"
#include "ui/orin_music_dlg.h"

namespace orin::musicmgr {

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// A logout or a plain kill (SIGTERM, SIGHUP, SIGINT) closes the window the
// normal way, so the settings are saved as on a close; one that comes while
// the window is still being set up ends the start (terminated).
void closeOnTermination(QDialog& dialog, bool& terminated) {
  if (g_signalPipe[0] < 0 &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &dialog);
  QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog, &terminated] {
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
    if (dialog.isVisible())
      dialog.reject();
    else
      terminated = true;
  });
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

bool activatePreviousInstance(const std::string& title) {
  for (const platform::WindowInfo& window : platform::enumWindows()) {
    if (!title.empty() && window.title != title) continue;
    platform::LResult answer = 0;
    if (!platform::sendMessage(window.title, WM_CHECK_INSTANCE, 0, 0, &answer) ||
        answer != kInstanceAnswer)
      continue;
    return common::SingleInstance::bringForward(window.title);
  }
  return false;
}

int runVibo(const QStringList& arguments, const std::string& programDir, RunOptions options) {
  if (!isStartArgument(arguments)) return 0;

  const common::LangText lang((std::filesystem::path(programDir) / kLanguageFile).string(),
                              kLanguageSection);
  common::SingleInstance instance(kViboMutex);
  if (!instance.isFirst()) {
    if (lang.fileExists()) common::setProgramLanguage(lang);
    activatePreviousInstance(common::LoadLangString("IDS_APP_TITLE").toStdString());
    return 0;
  }
  if (!lang.fileExists()) {
    common::ShowMessage("Vibo",
                        "Can not find Vibo language resource file.\n\nCan not start Vibo !!",
                        common::MB_ICONEXCLAMATION);
    return 0;
  }
  common::setProgramLanguage(lang);
  // The two fixed libraries are known by these texts; without them the
  // library cannot be opened, so a partial language file is named here.
  const QString mainName = common::LoadLangString("IDS_LIB_MAIN");
  const QString latestName = common::LoadLangString("IDS_LIB_LATEST");
  if (mainName.isEmpty() || latestName.isEmpty() || mainName == latestName) {
    common::ShowMessage("Vibo",
                        "Vibo language resource file is incomplete.\n\nCan not start Vibo !!",
                        common::MB_ICONEXCLAMATION);
    return 0;
  }

  AppSettings settings;
  COrinMusicSWDlg dialog(settings, {programDir, options.splashMilliseconds});
  bool terminated = false;
  closeOnTermination(dialog, terminated);
  if (!dialog.OnInitDialog() || terminated) return 0;
  dialog.exec();
  return 0;
}

}  // namespace orin::musicmgr
