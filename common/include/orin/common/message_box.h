#pragma once
// The suite's message box: a skinned modal box with a caption, a text and a
// Windows message-box style (buttons and icon). Only one is open at a time.
#include <QLabel>
#include <QString>
#include <optional>
#include <vector>

#include "orin/common/orin_base_dialog.h"

namespace orin::common {

// ShowMessage: shows the box and returns the pressed button (IDOK, IDYES,
// ...). While another box of this program is open it returns -1 at once and
// shows nothing. owner == nullptr centres the box over the active window.
int ShowMessage(const QString& caption, const QString& text, unsigned style,
                QWidget* owner = nullptr);

// For tests: the next ShowMessage returns the answer at once without
// showing a box, and remembers what it was asked to show.
class MessageBoxHook {
 public:
  struct Request {
    QString caption;
    QString text;
    unsigned style = 0;
  };
  static void setNextAnswer(int answer);
  // The next count boxes answer at once (for a path that shows several).
  static void setNextAnswers(int answer, int count);
  static std::optional<Request> lastRequest();
  // Every box asked for since the last reset, in order.
  static std::vector<Request> requests();
  static void reset();
};

class OrinMessageBox : public COrinBaseDialog {
  Q_OBJECT
 public:
  OrinMessageBox(const QString& caption, const QString& text, unsigned style, QWidget* owner);

  // Escape and the close button answer Cancel, or OK on a box with only OK;
  // a Yes/No box must be answered with a button.
  void reject() override;

 private:
  void addButton(const QString& text, int result, bool isDefault);
  QLabel* iconLabel(unsigned style);

  unsigned style_;
};

}  // namespace orin::common
