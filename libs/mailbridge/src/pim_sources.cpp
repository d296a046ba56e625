/*
 * Finds the PIM store's sources and keeps the user's choice among them. pimStore asks the registry
 * on the session bus for its managed objects and falls back to the .source files; both paths turn
 * each source's key-file text into a KeyFile with parseKeyFile. sourcesOfKind then keeps one kind
 * and names each source and its parent account. ChoiceStore reads and writes the chosen uid per
 * profile section.
 */
#include "pim_sources.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "orin/platform/paths.h"
#include "orin/platform/profile.h"

namespace orin::mailbridge {

namespace {

// The registry's bus name and object path; GetManagedObjects is called there, and only objects
// carrying kSourceInterface are kept.
constexpr const char* kRegistryService = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* kRegistryPath = "/org/gnome/evolution/dataserver/SourceManager";
constexpr const char* kSourceInterface = "org.gnome.evolution.dataserver.Source";
// How long the blocking registry call may wait, in milliseconds, before it counts as no answer.
constexpr int kRegistryTimeoutMs = 15000;

// Profile keys indexed by data kind, in kindGroup's order; callers check kindGroup first, so the
// index is always 0 to 3.
constexpr const char* kKindKeys[] = {"CONTACTS", "CALENDAR", "TODO", "MEMO"};

std::string unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone trailing backslash is kept as it is. A backslash before another backslash gives one
    // backslash, and before any unlisted character gives that character.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (char c = value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  // Whitespace-only text gives "", so callers can test empty().
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// A missing group and a missing key both give "", which sourcesOfKind reads as no name, no parent
// or not disabled.
std::string value(const KeyFile& file, const char* group, const char* key) {
  auto g = file.find(group);
  if (g == file.end()) return {};
  auto k = g->second.find(key);
  return k == g->second.end() ? std::string() : k->second;
}

std::string sectionOf(const std::string& profileKey) {
  // A profile of no particular phone still needs a section name.
  return profileKey.empty() ? "PROFILE" : "PROFILE " + profileKey;
}

}  // namespace

const char* kindGroup(int kind) {
  constexpr const char* groups[] = {"Address Book", "Calendar", "Task List", "Memo List"};
  return kind >= 0 && kind < 4 ? groups[kind] : nullptr;
}

KeyFile parseKeyFile(const std::string& text) {
  KeyFile file;
  std::map<std::string, std::string>* group = nullptr;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    // Lines before the first group header are dropped. A group named twice collects keys from both
    // places, and a later value of a key replaces the earlier one.
    if (line.front() == '[' && line.back() == ']') {
      group = &file[line.substr(1, line.size() - 2)];
      continue;
    }
    const auto equals = line.find('=');
    if (!group || equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    if (key.find('[') != std::string::npos) continue;  // a translation
    (*group)[key] = unescape(trimmed(line.substr(equals + 1)));
  }
  return file;
}

std::optional<std::vector<SourceEntry>> sourcesFromRegistry(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return std::nullopt;
  const QString service = QString::fromLatin1(kRegistryService);
  // The registry counts as present when it already runs or when the bus can start it on the call.
  if (!bus.interface()->isServiceRegistered(service).value() &&
      !bus.interface()->activatableServiceNames().value().contains(service))
    return std::nullopt;
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, QString::fromLatin1(kRegistryPath),
                                     "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
  const QDBusMessage reply = bus.call(call, QDBus::Block, kRegistryTimeoutMs);
  // An error reply or a timeout means no registry, and pimStore falls back to the files.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;

  // a{oa{sa{sv}}}: object → interface → properties.
  std::vector<SourceEntry> entries;
  const QDBusArgument objects = reply.arguments().at(0).value<QDBusArgument>();
  objects.beginMap();
  while (!objects.atEnd()) {
    objects.beginMapEntry();
    QDBusObjectPath path;
    objects >> path;
    objects.beginMap();
    while (!objects.atEnd()) {
      objects.beginMapEntry();
      QString interface;
      QVariantMap properties;
      objects >> interface >> properties;
      objects.endMapEntry();
      // Other interfaces of the same object are still read past, which keeps the argument stream
      // in step.
      if (interface != QLatin1String(kSourceInterface)) continue;
      entries.push_back({properties.value("UID").toString().toStdString(),
                         parseKeyFile(properties.value("Data").toString().toStdString())});
    }
    objects.endMap();
    objects.endMapEntry();
  }
  objects.endMap();
  return entries;
}

std::vector<SourceEntry> sourcesFromFiles(const std::string& folder) {
  std::vector<SourceEntry> entries;
  std::error_code error;
  // With the error_code overload, a folder that cannot be opened gives no entries instead of
  // throwing.
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (item.path().extension() != ".source" || !item.is_regular_file(error)) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The uid is the file name without .source: "abc.source" gives "abc".
    entries.push_back({item.path().stem().string(), parseKeyFile(text.str())});
  }
  return entries;
}

std::string sourceFolder() {
  std::filesystem::path config;
  // An empty XDG_CONFIG_HOME counts as unset. With no HOME either, the path is relative to the
  // working folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::filesystem::path(home ? home : ".") / ".config";
  }
  return (config / "evolution" / "sources").string();
}

std::vector<PimSource> sourcesOfKind(const std::vector<SourceEntry>& entries, int kind) {
  const char* group = kindGroup(kind);
  std::map<std::string, std::string> names;
  // Names come from every entry, including accounts that serve no kind, so a source's parent can
  // be named.
  for (const SourceEntry& entry : entries)
    names[entry.uid] = value(entry.data, "Data Source", "DisplayName");
  std::vector<PimSource> sources;
  if (!group) return sources;
  for (const SourceEntry& entry : entries) {
    // Only an explicit Enabled=false hides a source; a missing key counts as enabled.
    if (!entry.data.count(group) || value(entry.data, "Data Source", "Enabled") == "false")
      continue;
    const std::string parent = value(entry.data, "Data Source", "Parent");
    auto account = names.find(parent);
    // A source without DisplayName is shown by its uid, and an unknown parent gives an empty
    // account.
    sources.push_back({entry.uid, names[entry.uid].empty() ? entry.uid : names[entry.uid],
                       account != names.end() ? account->second : std::string()});
  }
  // Ties on account and name fall to the uid, so the order does not depend on the input order.
  std::sort(sources.begin(), sources.end(), [](const PimSource& a, const PimSource& b) {
    return std::tie(a.account, a.name, a.uid) < std::tie(b.account, b.name, b.uid);
  });
  return sources;
}

std::optional<std::vector<SourceEntry>> pimStore(const QDBusConnection& bus,
                                                 const std::string& folder) {
  // A registry that answers with no sources still counts as a store; only empty source files mean
  // there is none.
  if (auto fromRegistry = sourcesFromRegistry(bus)) return fromRegistry;
  std::vector<SourceEntry> fromFiles = sourcesFromFiles(folder);
  if (fromFiles.empty()) return std::nullopt;
  return fromFiles;
}

ChoiceStore ChoiceStore::forUser() {
  return ChoiceStore((platform::homeDir() / "Mailbridge.ini").string());
}

std::string ChoiceStore::chosen(const std::string& profileKey, int kind) const {
  if (!kindGroup(kind)) return {};
  return platform::profile::readString(file_, sectionOf(profileKey), kKindKeys[kind], "");
}

bool ChoiceStore::choose(const std::string& profileKey, int kind, const PimSource& source) {
  if (!kindGroup(kind)) return false;
  std::error_code error;
  // Creates the profile file's folder first. A failure here is left for the writes to report.
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), error);
  const std::string section = sectionOf(profileKey);
  // The name, under "<KEY>_NAME" such as CALENDAR_NAME, is written only after the uid write
  // succeeds.
  return platform::profile::writeString(file_, section, kKindKeys[kind], source.uid) &&
         platform::profile::writeString(file_, section, std::string(kKindKeys[kind]) + "_NAME",
                                        source.name);
}

}  // namespace orin::mailbridge
