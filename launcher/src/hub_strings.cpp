/*
 * Supplies launcher texts by string name. The name is turned into its fallback number by a linear
 * search of the English table. That name, its number and a table of the English texts keyed by
 * number are then handed to the Polyglot catalogue. HubText owns the catalogue, opened for the
 * domain "Hubmate" in the given folder.
 */
#include "hub_strings.h"

#include <cstring>

#include "Polyglot.h"

namespace orin::launcher {

namespace {

// Each entry pairs a string name with its fallback number and English text; the numbers are unique
// but have gaps, such as 142 to 148.
constexpr HubString kStrings[] = {
    {"IDS_ABOUTBOX", 101, "&About Orin PC Suite..."},
    {"IDS_STATIC_MUTITITLE", 108, "Multimedia"},
    {"IDS_STATIC_VAULTKEEPTITLE", 109, "Tool"},
    {"IDS_STATIC_WEBHOPTITLE", 110, "Communication"},
    {"IDS_STATIC_NOCONNECT", 112, "No Phone Connected"},
    {"IDS_SYNCHRONISE", 114, "Synchronise Now"},
    {"IDS_MEDLEY", 115, "Medley"},
    {"IDS_SYNCORA", 116, "Syncora"},
    {"IDS_VIBO", 117, "Vibo"},
    {"IDS_FILEBAY", 118, "Filebay"},
    {"IDS_PEOPLEBOOK", 119, "Peoplebook"},
    {"IDS_TEXTBAY", 120, "Textbay"},
    {"IDS_VAULTKEEP", 121, "Vaultkeep"},
    {"IDS_WEBHOP", 122, "Webhop"},
    {"IDS_MENU_EXIT", 123, "Exit"},
    {"IDS_MENU_FILE", 124, "File"},
    {"IDS_MENU_TOOL", 125, "Tool"},
    {"IDS_MENU_OPTION", 126, "Option"},
    {"IDS_MENU_ABOUT", 127, "About"},
    {"IDS_MENU_HELP", 128, "Help"},
    {"IDS_ABOUTBOX_TITLE", 129, "About Orin PC Suite"},
    {"IDS_OK", 130, "OK"},
    {"IDS_CANCEL", 131, "Cancel"},
    {"IDS_DLG_OPTIONTITLE", 132, "Option"},
    {"IDS_STATIC_OPTIONDLG_MAIN", 133, "When Windows starts"},
    {"IDS_WIZRD_DLGTITLE", 134, "Wizard Option"},
    {"IDS_WIZARD_NAME", 135, "Connect Phone"},
    {"IDS_STATIC_CONNECT_PHONE", 136, "Do not start application"},
    {"IDS_STATIC_WINDOWSTART", 137, "start aplication in tray mode"},
    {"IDS_ERROR_RUN_SUBAPP", 138,
     "Other application(%s) of Orin PC Suite is running. Exit it and try again."},
    {"IDS_APP_SYNCWELL", 139, "Syncwell"},
    {"IDS_MENU_HELPTOPICS", 140, "Help Topics"},
    {"IDS_ERROR_NOT_INSTALLED", 141, "%s is not installed."},
    {"IDS_STATIC_SYNCTITLE", 142, "Synchronisation"},
    {"IDS_PHONE_READY", 148, "is ready"},
    {"IDS_TRAY_OPEN", 156, "Orin PC Suite"},
    {"IDS_WIZARD_SECURITYCHECK", 161, "Security Check"},
    {"IDS_LAUNCHERDLG_CLOSE_TRAY", 165, "Orin PC Suite move tray. Closing is available tray menu."},
    {"IDS_WIZARD_SECURITYCHECK_CONN", 169, "Security check at connection"},
    {"IDS_PICTOR", 170, "Pictor"},
};

// The launcher's own string table, as the module's resources.
const PolyglotStringTable& moduleStrings() {
  // Built once on first use from kStrings; static local initialisation is thread-safe.
  static const PolyglotStringTable table = [] {
    PolyglotStringTable t;
    for (const auto& s : kStrings) t.emplace(s.id, s.english);
    return t;
  }();
  return table;
}

}  // namespace

// Exact, case-sensitive comparison; e.g. "IDS_OK" gives 130 and an unknown name gives 0.
int stringId(const char* name) {
  for (const auto& s : kStrings)
    if (std::strcmp(s.name, name) == 0) return s.id;
  return 0;
}

HubText::HubText(const std::string& catalogueDir)
    : polyglot_(std::make_unique<CPolyglot>(catalogueDir, "Hubmate")) {}

HubText::~HubText() = default;

// An unknown name reaches GetString with number 0, which has no entry in the fallback table.
QString HubText::text(const char* name) const {
  // Copied at once: the launcher never keeps the library's text.
  return QString::fromStdString(polyglot_->GetString(name, stringId(name), moduleStrings()));
}

std::string HubText::language() const { return polyglot_->language(); }

}  // namespace orin::launcher
