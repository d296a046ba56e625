/*
 * Builds the song information dialog once; Open fills it from the tag service, and accept saves
 * through saveTagEdit. m_view holds the fields as opened, the baseline that save compares the edit
 * against, and m_strPath names the file Open last read. The combo index and the genre number are
 * the same value throughout, with index -1 standing for kGenreNone. A failed save keeps the dialog
 * open.
 */
#include "tag_info_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "genre_table.h"
#include "orin/common/program_text.h"
#include "orin/common/win_messages.h"

namespace orin::musicmgr {

using common::LoadLangString;

CTagInfoDlg::CTagInfoDlg(TagService& tags, std::function<void(const TagRecord&)> saved,
                         QWidget* parent)
    : QDialog(parent), m_tags(tags), m_saved(std::move(saved)) {
  setObjectName("TagInfoDlg");
  setWindowTitle(LoadLangString("IDS_MENU_EDIT_VIEW_INFO"));
  m_title = addEdit("Title");
  m_artist = addEdit("Artist");
  m_album = addEdit("Album");
  m_year = addEdit("Year");
  // Parented to the edit, so it is deleted with it; only whole numbers from 0 to 9999 can be
  // typed.
  m_year->setValidator(new QIntValidator(0, 9999, m_year));
  m_comment = addEdit("Comment");
  m_genre = new QComboBox(this);
  m_genre->setObjectName("Genre");
  // Items are added in number order, so the index equals the genre number; no item exists for
  // kGenreNone.
  for (int number = 0; number < kGenreCount; ++number)
    m_genre->addItem(QString::fromLatin1(genreName(number)));
  m_fileName = addValue("FileName");
  m_folder = addValue("Folder");
  m_bitrate = addValue("Bitrate");
  m_size = addValue("Size");
  m_length = addValue("Length");

  // The widgets already exist, parented to the dialog, and are placed here in a different order
  // from creation (genre before year, length before size).
  auto* form = new QFormLayout;
  form->addRow(LoadLangString("IDS_LIST_HEADER_TITLE"), m_title);
  form->addRow(LoadLangString("IDS_LIST_HEADER_ARTIST"), m_artist);
  form->addRow(LoadLangString("IDS_LIST_HEADER_ALBUM"), m_album);
  form->addRow(LoadLangString("IDS_LIST_HEADER_GENRE"), m_genre);
  form->addRow(LoadLangString("IDS_TAGINFO_YEAR"), m_year);
  form->addRow(LoadLangString("IDS_TAGINFO_COMMENT"), m_comment);
  auto* facts = new QFormLayout;
  facts->addRow(LoadLangString("IDS_LIST_HEADER_FILENAME"), m_fileName);
  facts->addRow(LoadLangString("IDS_TAGINFO_FOLDER"), m_folder);
  facts->addRow(LoadLangString("IDS_TAGINFO_BITRATE"), m_bitrate);
  facts->addRow(LoadLangString("IDS_LIST_HEADER_TIME"), m_length);
  facts->addRow(LoadLangString("IDS_TAGINFO_SIZE"), m_size);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(LoadLangString("IDS_BTN_OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(LoadLangString("IDS_BTN_CANCEL"));
  // OK goes to the overridden accept, which saves before closing.
  connect(buttons, &QDialogButtonBox::accepted, this, &CTagInfoDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTagInfoDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addLayout(facts);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

// The dialog owns each edit through its parent; the constructor's layout places it later.
QLineEdit* CTagInfoDlg::addEdit(const char* objectName) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(objectName);
  return edit;
}

QLabel* CTagInfoDlg::addValue(const char* objectName) {
  auto* label = new QLabel(this);
  label->setObjectName(objectName);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Plain text, so a file or folder name is never taken for markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

bool CTagInfoDlg::Open(std::string path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
  const TagRecord* record = nullptr;
  // On failure nothing below runs, so the path, view and widgets keep whatever an earlier Open
  // set.
  if (m_tags.ReadTags(path, &record) != 0 || !record) return false;
  m_strPath = path;
  // Keeps the opened fields as the baseline for save.
  m_view = tagViewOf(*record);
  setEditedFields(m_view.fields);
  m_fileName->setText(m_view.fileName);
  m_folder->setText(m_view.folder);
  m_bitrate->setText(m_view.bitrate);
  m_size->setText(m_view.size);
  m_length->setText(m_view.length);
  return true;
}

TagFields CTagInfoDlg::editedFields() const {
  // -1 means no selection and maps to kGenreNone.
  int genre = m_genre->currentIndex();
  return {m_title->text(),   m_artist->text(),
          m_album->text(),   m_year->text(),
          m_comment->text(), genre < 0 || genre >= kGenreCount ? kGenreNone : genre};
}

void CTagInfoDlg::setEditedFields(const TagFields& fields) {
  m_title->setText(fields.title);
  m_artist->setText(fields.artist);
  m_album->setText(fields.album);
  m_year->setText(fields.year);
  m_comment->setText(fields.comment);
  // kGenreNone (148) becomes -1, which clears the selection.
  m_genre->setCurrentIndex(fields.genre < kGenreCount ? fields.genre : -1);
}

TagSaveResult CTagInfoDlg::save() {
  const TagRecord* saved = nullptr;
  // The edit is compared against the fields as opened or last saved, not against the record on
  // disk.
  TagSaveResult result = saveTagEdit(m_tags, m_strPath, m_view.fields, editedFields(), &saved);
  QString failed = LoadLangString("IDS_TAGEDIT_MODIFY_FAILED");
  switch (result) {
    case TagSaveResult::InUse:
      common::ShowMessage(failed + "\n" + LoadLangString("IDS_TAGEDIT_FILEACCESS_FAILED"),
                          common::MB_ICONEXCLAMATION, this);
      break;
    case TagSaveResult::WriteFailed:
    case TagSaveResult::ReadBackDiffers:
      common::ShowMessage(failed, common::MB_ICONEXCLAMATION, this);
      break;
    case TagSaveResult::Saved:
      // This is the new baseline, so saving again without a further edit gives Unchanged.
      m_view.fields = editedFields();
      // saved is set on Saved, and the record stays valid only until the service's next read.
      if (m_saved) m_saved(*saved);
      break;
    case TagSaveResult::Unchanged: break;
  }
  return result;
}

void CTagInfoDlg::accept() {
  TagSaveResult result = save();
  // InUse, WriteFailed and ReadBackDiffers leave the dialog open after save's message, so the edit
  // can be retried or cancelled.
  if (result == TagSaveResult::Saved || result == TagSaveResult::Unchanged) QDialog::accept();
}

}  // namespace orin::musicmgr
