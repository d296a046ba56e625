// The PIM store's sources: key files, source files, the real source registry
// on a private session bus, and the stored choices.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <filesystem>

#include "child_process.h"
#include "pim_sources.h"
#include "source_files.h"

namespace orin::test {
namespace {

using namespace mailbridge;
namespace fs = std::filesystem;

QCoreApplication& coreApp() {
  static int argc = 1;
  static char name[] = "mailbridge-test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// A bus connection that never reaches a bus.
QDBusConnection noBus(const std::string& home) {
  return QDBusConnection::connectToBus(QString::fromStdString("unix:path=" + home + "/no-bus"),
                                       "no-bus");
}

std::vector<std::string> names(const std::vector<PimSource>& sources) {
  std::vector<std::string> out;
  for (const auto& s : sources) out.push_back(s.name + " / " + s.account);
  return out;
}

using Names = std::vector<std::string>;

TEST(KeyFileTest, GroupsKeysEscapesAndTranslations) {
  const KeyFile file = parseKeyFile(
      "# comment\n[Data Source]\nDisplayName = My\\sbook\\\\x \nDisplayName[fr]=Livre\nbroken "
      "line\n"
      "[Address Book]\r\nBackendName=local\r\n");
  EXPECT_EQ(file.at("Data Source").at("DisplayName"), "My book\\x");
  EXPECT_EQ(file.at("Data Source").size(), 1u);
  EXPECT_EQ(file.at("Address Book").at("BackendName"), "local");
}

class MailbridgeSourcesTest : public HomeTest {
 protected:
  MailbridgeSourcesTest() { coreApp(); }
  std::string folder() const { return home().file("config/evolution/sources"); }
};

TEST_F(MailbridgeSourcesTest, SourceFilesByKind) {
  writeSourceFiles(folder());
  const auto store = pimStore(noBus(home().path().string()), folder());
  ASSERT_TRUE(store);
  EXPECT_EQ(names(sourcesOfKind(*store, 0)), (Names{"Family / "}));
  EXPECT_EQ(names(sourcesOfKind(*store, 1)), (Names{"Team dates / alice@example.org"}));
  EXPECT_EQ(names(sourcesOfKind(*store, 2)), (Names{"Team tasks / alice@example.org"}));
  EXPECT_EQ(names(sourcesOfKind(*store, 3)), (Names{"Notes / "}));
  EXPECT_TRUE(sourcesOfKind(*store, 4).empty());
  EXPECT_EQ(sourcesOfKind(*store, 0).front().uid, "0f1e2d-family");

  // No registry and no files: no PIM store at all.
  EXPECT_FALSE(pimStore(noBus(home().path().string()), home().file("nothing-here")));
}

TEST_F(MailbridgeSourcesTest, ChoicesAreKeptPerPhoneAndKind) {
  ChoiceStore store(home().file("data/Mailbridge.ini"));
  EXPECT_EQ(store.chosen("35001", 0), "");
  ASSERT_TRUE(store.choose("35001", 0, {"uid-a", "Family", "On This Computer"}));
  ASSERT_TRUE(store.choose("35001", 1, {"uid-b", "Team", "alice"}));
  ASSERT_TRUE(store.choose("", 0, {"uid-c", "Shared", ""}));
  EXPECT_EQ(store.chosen("35001", 0), "uid-a");
  EXPECT_EQ(store.chosen("35001", 1), "uid-b");
  EXPECT_EQ(store.chosen("35002", 0), "");
  EXPECT_EQ(store.chosen("", 0), "uid-c");
  EXPECT_FALSE(store.choose("35001", 9, {"uid-x", "x", ""}));
}

// The real source registry, started on demand by a private session bus
// whose services see the test's home as the user's.
TEST_F(MailbridgeSourcesTest, RealRegistryOnAPrivateBus) {
  writeSourceFiles(folder());
  const std::string h = home().path().string();
  // The services the bus starts inherit its error output; it goes nowhere, so
  // that no service outliving the bus holds the test runner's pipe open.
  ChildProcess daemon({"/bin/sh", "-c", "exec \"$@\" 2>/dev/null", "sh", "/usr/bin/env",
                       "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config",
                       "XDG_DATA_HOME=" + h + "/data", "XDG_CACHE_HOME=" + h + "/cache",
                       "dbus-daemon", "--session", "--nofork", "--print-address=1"});
  auto address = daemon.readLine(std::chrono::seconds(30));
  ASSERT_TRUE(address) << "dbus-daemon did not start";
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromStdString(*address), "private-session");
  ASSERT_TRUE(bus.isConnected());

  const auto entries = sourcesFromRegistry(bus);
  ASSERT_TRUE(entries) << "the source registry did not answer";
  const auto books = sourcesOfKind(*entries, 0);
  // The registry adds its built-in address book to the user's.
  EXPECT_GE(books.size(), 2u);
  bool family = false, builtIn = false;
  for (const auto& book : books) {
    family |= book.uid == "0f1e2d-family" && book.name == "Family";
    builtIn |= book.uid == "system-address-book";
  }
  EXPECT_TRUE(family);
  EXPECT_TRUE(builtIn);
  // A disabled source is not offered.
  for (const auto& calendar : sourcesOfKind(*entries, 1)) EXPECT_NE(calendar.uid, "9e8d7c-old");
  const auto memos = sourcesOfKind(*entries, 3);
  EXPECT_TRUE(std::any_of(memos.begin(), memos.end(),
                          [](const PimSource& s) { return s.uid == "5c4b3a-notes"; }));

  QDBusConnection::disconnectFromBus("private-session");
  daemon.stop();
}

}  // namespace
}  // namespace orin::test
