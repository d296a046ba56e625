#pragma once
// Polyglot: a program's visible texts by string name, from the translation
// catalogue of the user's language, else from the program's own English
// string table.
//
// Catalogues are GNU gettext message catalogues (.po sources compiled to .mo
// by msgfmt), laid out as gettext lays them out:
//   CATALOGUE_DIR/LANG/LC_MESSAGES/DOMAIN.mo
// Each entry's context (msgctxt) is the string name ("IDS_PHONE_READY"), its
// msgid the English text and its msgstr the translation; an entry without a
// context is looked up by its msgid as the name.
//
// The language is chosen as gettext chooses it: LANGUAGE (a colon list, used
// unless the locale is "C" or "POSIX"), then the first set of LC_ALL,
// LC_MESSAGES and LANG; "de_AT.UTF-8@euro" tries "de_AT", then "de". When no
// catalogue of those exists, the English catalogue ("en") is used.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The calling program's own string table: text by number.
using PolyglotStringTable = std::map<int, std::string_view>;

class CPolyglot {
 public:
  // Loads the catalogue of the user's language for the domain.
  CPolyglot(const std::filesystem::path& catalogueDir, const std::string& domain);

  // The catalogue's text for the name; else the module's text numbered
  // fallbackId; else "".
  std::string GetString(std::string_view name, int fallbackId,
                        const PolyglotStringTable& module) const;

  // The language of the loaded catalogue ("de_DE", "en", ...); "" when none.
  const std::string& language() const { return language_; }

  // The languages to try, most wanted first, from the environment.
  static std::vector<std::string> wantedLanguages();

 private:
  std::string language_;
  std::unordered_map<std::string, std::string> texts_;
};

// The name → text entries of a compiled catalogue (.mo) held in memory;
// nullopt when the bytes are not a well-formed catalogue.
std::optional<std::unordered_map<std::string, std::string>> parseMessageCatalogue(
    std::string_view bytes);
