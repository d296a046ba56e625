#pragma once
// The song information dialog: the tags of one song to view and edit, and
// its audio facts.
#include <QDialog>
#include <functional>
#include <string>

#include "tag_edit.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace orin::musicmgr {

class CTagInfoDlg : public QDialog {
  Q_OBJECT
 public:
  // `saved` receives the song's tags as read back after a successful save,
  // for the library to update the song's entry.
  CTagInfoDlg(TagService& tags, std::function<void(const TagRecord&)> saved,
              QWidget* parent = nullptr);

  // Reads the song (a trailing '/' removed) and fills the dialog; false when
  // its tags cannot be read (the dialog then shows nothing of it).
  bool Open(std::string path);

  // Saves the edited fields (see saveTagEdit) and shows a message on failure.
  TagSaveResult save();
  void accept() override;

  TagFields editedFields() const;
  void setEditedFields(const TagFields& fields);
  const TagView& openedView() const { return m_view; }

 private:
  QLineEdit* addEdit(const char* objectName);
  QLabel* addValue(const char* objectName);

  TagService& m_tags;
  std::function<void(const TagRecord&)> m_saved;
  std::string m_strPath;
  TagView m_view;
  QLineEdit *m_title, *m_artist, *m_album, *m_year, *m_comment;
  QComboBox* m_genre;
  QLabel *m_fileName, *m_folder, *m_bitrate, *m_size, *m_length;
};

}  // namespace orin::musicmgr
