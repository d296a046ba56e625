#pragma once
// The result viewer over SyncResult.log: a summary view and one view per
// data kind, each chosen by its button; the summary comes first.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

#include "orin/common/orin_base_dialog.h"
#include "sync_lang.h"
#include "sync_result.h"

namespace orin::syncora {

class CResultDlg : public common::COrinBaseDialog {
  Q_OBJECT
 public:
  CResultDlg(const SyncLang& lang, SyncResultLog log, QWidget* parent = nullptr);

  void showSummary();
  void showKind(DataKind kind);
  // The counter text as built from the file ("\r\n\r\n" after each value).
  const QString& counterText() const { return counterText_; }

 private:
  const SyncLang& lang_;
  SyncResultLog log_;
  std::array<QLabel*, 4> lines_{};
  QPlainTextEdit* counters_ = nullptr;
  QPushButton* ok_ = nullptr;
  QString counterText_;
};

}  // namespace orin::syncora
