#pragma once
// The connector's window: the sources of one data kind, the one chosen for
// the phone selected, OK and Cancel.
#include <QDialog>
#include <QListWidget>
#include <string>
#include <vector>

#include "pim_sources.h"

namespace orin::mailbridge {

class SourceChooser : public QDialog {
  Q_OBJECT
 public:
  SourceChooser(int kind, std::vector<PimSource> sources, const std::string& chosenUid,
                QWidget* parent = nullptr);
  // The source selected; nullptr when there is none.
  const PimSource* selected() const;

 private:
  std::vector<PimSource> sources_;
  QListWidget* list_ = nullptr;
};

}  // namespace orin::mailbridge
