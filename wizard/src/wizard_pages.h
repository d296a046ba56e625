#pragma once
// The wizard's pages: plain widget containers. The frame (CLinkstepDlg)
// fills their texts and reacts to their controls; tests find every control
// by its objectName.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <functional>

#include "orin/common/lang_text.h"

namespace orin::wizard {

using Text = std::function<QString(const char*)>;

// A small animation of a phone and a PC with data moving between them.
class SearchAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit SearchAnimation(QWidget* parent = nullptr);
  void step();
  QSize sizeHint() const override { return {380, 90}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int step_ = 0;
};

// A phone and a PC joined by a USB cable or by Bluetooth radio waves.
class ConnectionPicture : public QWidget {
  Q_OBJECT
 public:
  explicit ConnectionPicture(bool bluetooth, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {380, 100}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool bluetooth_;
};

class ChoicePage : public QWidget {
  Q_OBJECT
 public:
  explicit ChoicePage(const Text& text);
  QPushButton* bluetooth;
  QPushButton* usb;
  QPushButton* irda;
};

// The Bluetooth and USB pages: two instruction lines.
class CablePage : public QWidget {
  Q_OBJECT
 public:
  CablePage(const Text& text, const char* pageName, const char* topKey, const char* bottomKey,
            bool bluetooth);
};

class SearchPage : public QWidget {
  Q_OBJECT
 public:
  explicit SearchPage(const Text& text);
  SearchAnimation* animation;
};

class ResultPage : public QWidget {
  Q_OBJECT
 public:
  explicit ResultPage(const Text& text);
  std::array<QRadioButton*, 4> rows{};
};

class FailurePage : public QWidget {
  Q_OBJECT
 public:
  explicit FailurePage(const Text& text);
  QLabel* busyPorts;
};

// The connected phone's details, shown on the complete and phone info pages.
class PhoneDetails : public QWidget {
  Q_OBJECT
 public:
  PhoneDetails(const Text& text, const QString& namePrefix);
  void show(const QString& device, const QString& model, const QString& port, const QString& imei);

 private:
  QLabel* device_;
  QLabel* model_;
  QLabel* port_;
  QLabel* imei_;
};

class CompletePage : public QWidget {
  Q_OBJECT
 public:
  explicit CompletePage(const Text& text);
  PhoneDetails* details;
};

class SecurityPage : public QWidget {
  Q_OBJECT
 public:
  explicit SecurityPage(const Text& text);
  QLineEdit* code;
  QPushButton* ok;
  QLabel* failure;
  QLabel* unreachable;  // the phone could not be reached for the check
  QWidget* busy;        // shown while the phone is being asked
};

class PhoneInfoPage : public QWidget {
  Q_OBJECT
 public:
  explicit PhoneInfoPage(const Text& text);
  PhoneDetails* details;
  QCheckBox* securityAtConnect;
};

}  // namespace orin::wizard
