#pragma once
// The skinned dialog base of the suite's programs: the suite's colours and
// buttons in the desktop's light or dark theme (following a theme switch
// while open), a title banner, the UI fonts of the system's language, and the
// dialog's message map with its bridge to the platform's window messages.
#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "orin/common/skin_palette.h"
#include "orin/common/ui_fonts.h"
#include "orin/common/window_bridge.h"

namespace orin::common {

class COrinBaseDialog : public QDialog {
  Q_OBJECT
 public:
  explicit COrinBaseDialog(QWidget* parent = nullptr);
  ~COrinBaseDialog() override;

  // Registers the dialog as a top-level window with this title (and window
  // class name, when given), so other programs find it and send it messages.
  bool registerWindow(const std::string& title, const std::string& className = {});
  // Handle for in-process posts to this dialog (given to libraries that
  // post notifications).
  platform::WindowHandle messageHandle() const;

  // SendMessage / PostMessage to this dialog from its own program.
  platform::LResult sendMessage(uint32_t message, platform::WParam wParam = 0,
                                platform::LParam lParam = 0);
  void postMessage(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0);

  const UiFonts& uiFonts() const { return fonts_; }
  // The dialog's normal and bold fonts (third UI height, weights 400/700).
  QFont normalFont() const;
  QFont boldFont() const;

  // The skin colours in use (light or dark, following the desktop).
  const SkinPalette& skin() const { return skin_; }

 protected:
  // One entry of the message map; a derived dialog maps its handlers in its
  // constructor: mapMessage(2023, &CMyDlg::OnShowChoice).
  template <class Dialog>
  void mapMessage(uint32_t message,
                  platform::LResult (Dialog::*handler)(platform::WParam, platform::LParam)) {
    messageMap_.add(message, [this, handler](platform::WParam w, platform::LParam l) {
      return (static_cast<Dialog*>(this)->*handler)(w, l);
    });
  }

  // The banner across the top of the dialog; height 0 hides it.
  void setBanner(const QString& title, const QString& subtitle = {});
  void setBannerHeight(int height);
  int bannerHeight() const { return bannerHeight_; }

  // Adds the dialog's own rules to the skin's style sheet; colours are
  // written as the skin palette's roles ("color: @error;").
  void addSkinStyleSheet(const QString& sheet);
  // For a dialog that draws its own look from the desktop's palette and
  // font: no skin colours, style sheet, UI font or banner.
  void leaveSkin();
  // Called when the desktop's theme changed (for a skinned dialog, after
  // the skin took the other set), for what a dialog colours by hand.
  virtual void themeChanged() {}

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applySkin(bool always = false);
  void restyle(const QString& sheet, const QPalette& palette);
  platform::LResult OnSysCommand(platform::WParam command, platform::LParam);

  UiFonts fonts_;
  MessageMap messageMap_;
  std::unique_ptr<WindowMessageBridge> bridge_;
  QString bannerTitle_;
  QString bannerSubtitle_;
  int bannerHeight_ = 0;
  bool skinned_ = true;
  QString skinSheets_;
  SkinPalette skin_;
};

}  // namespace orin::common
