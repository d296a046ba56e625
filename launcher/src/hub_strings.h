#pragma once
// The launcher's visible texts: looked up by string name in the translation
// catalogue of the user's language (Polyglot), else the launcher's own
// English string table.
#include <QString>
#include <memory>
#include <string>

class CPolyglot;

namespace orin::launcher {

// The English string table: text by fallback number.
struct HubString {
  const char* name;
  int id;
  const char* english;
};

class HubText {
 public:
  // catalogueDir holds LANG/LC_MESSAGES/Hubmate.mo.
  explicit HubText(const std::string& catalogueDir);
  ~HubText();

  // The text of a string name of the launcher's table; "" for a name the
  // table does not know.
  QString text(const char* name) const;
  // The language of the catalogue in use ("" when none was found).
  std::string language() const;

 private:
  std::unique_ptr<CPolyglot> polyglot_;
};

// The fallback number of a string name; 0 when unknown.
int stringId(const char* name);

}  // namespace orin::launcher
