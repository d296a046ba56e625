#pragma once
// The sources of evolution-data-server, the desktop's PIM store: address
// books, calendars, task lists and memo lists. Each source is a GLib key
// file (group [Data Source] with DisplayName, Enabled and Parent, plus one
// group per kind it serves); the store's source registry hands them out on
// the session bus, and keeps them as files in the user's configuration
// folder.
#include <QDBusConnection>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orin::mailbridge {

// The group of a source that serves the data kind (0 contacts "Address
// Book", 1 calendar "Calendar", 2 to-do "Task List", 3 memo "Memo List");
// nullptr for another kind.
const char* kindGroup(int kind);

// A GLib key file's groups and plain keys (localised keys such as
// "DisplayName[de]" are skipped); values unescaped (\s \n \t \r \\).
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;
KeyFile parseKeyFile(const std::string& text);

// One source as its registry or file describes it.
struct SourceEntry {
  std::string uid;
  KeyFile data;
};

// Every source of the registry on the bus; nullopt when the registry is not
// running there and cannot be started, or does not answer.
std::optional<std::vector<SourceEntry>> sourcesFromRegistry(const QDBusConnection& bus);

// The user's source files: every "<uid>.source" of the folder.
std::vector<SourceEntry> sourcesFromFiles(const std::string& folder);

// $XDG_CONFIG_HOME/evolution/sources, or ~/.config/evolution/sources.
std::string sourceFolder();

// A source the user can choose for a data kind.
struct PimSource {
  std::string uid;
  std::string name;     // its display name
  std::string account;  // the display name of its parent ("On This Computer", ...)
};

// The enabled sources that serve the kind, ordered by account and name.
std::vector<PimSource> sourcesOfKind(const std::vector<SourceEntry>& entries, int kind);

// The store's sources: from the registry on the bus when it answers, else
// from the source files. nullopt when there is neither (no PIM store).
std::optional<std::vector<SourceEntry>> pimStore(const QDBusConnection& bus,
                                                 const std::string& folder);

// The source chosen per profile key and data kind, kept in a profile file.
class ChoiceStore {
 public:
  explicit ChoiceStore(std::string file) : file_(std::move(file)) {}
  // The store in the suite's per-user folder.
  static ChoiceStore forUser();

  std::string chosen(const std::string& profileKey, int kind) const;
  bool choose(const std::string& profileKey, int kind, const PimSource& source);

 private:
  std::string file_;
};

}  // namespace orin::mailbridge
