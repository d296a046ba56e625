/*
 * Builds a dialog that edits a copy of the sync options. It has one page per data kind plus a
 * conflict-resolution page, and a column of exclusive page buttons switches a stacked widget
 * between them. Each page builder adds rows through addList or addRadios, which select the entry
 * matching the stored option and write the user's later choice straight back into options_. Every
 * such change runs applyRules, which enables or shows the Properties buttons and the narrower
 * entry radios from the current options. Properties buttons forward their data kind to the
 * openProperties callback.
 */
#include "advanced_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "syncora_dlg.h"

namespace orin::syncora {

// Options arrive by value, so edits change only this copy, which options() exposes.
CAdvancedDlg::CAdvancedDlg(const SyncLang& lang, SyncOptions options, OpenProperties openProperties,
                           QWidget* parent)
    : COrinBaseDialog(parent),
      lang_(lang),
      options_(options),
      openProperties_(std::move(openProperties)) {
  setObjectName("SyncoraAdvanced");
  setWindowTitle(lang_.GetLangText(IDS_ADVANCED_SETTING));

  pages_ = new QStackedWidget(this);
  pages_->setObjectName("pages");
  auto* pageButtons = new QVBoxLayout;
  auto* pageGroup = new QButtonGroup(this);
  // The braced list is evaluated left to right, so the page builders run in this order and have
  // set every pointer applyRules needs before it is called below. The page widgets have no parent
  // until addWidget hands them to the stack.
  const std::pair<StringId, QWidget*> pages[] = {
      {IDS_CONTACTS, contactPage()},
      {IDS_CALENDAR, calendarPage()},
      {IDS_TODO, todoPage()},
      {IDS_MEMO, memoPage()},
      {IDS_CONFLICT_RESOLUTION, conflictPage()},
  };
  // The count 5 must match the entries of pages. Button i and stack index i are the same page, so
  // idClicked can pass its id straight to setCurrentIndex.
  for (int i = 0; i < 5; ++i) {
    auto* button = new QPushButton(lang_.GetLangText(pages[i].first), this);
    button->setObjectName(QStringLiteral("page%1").arg(i));
    button->setCheckable(true);
    button->setAutoDefault(false);
    // Only the first button starts checked, matching the stack, which shows its first added
    // widget. The group is exclusive by default, so exactly one page button stays checked.
    button->setChecked(i == 0);
    pageGroup->addButton(button, i);
    pageButtons->addWidget(button);
    pages_->addWidget(pages[i].second);
  }
  pageButtons->addStretch(1);
  connect(pageGroup, &QButtonGroup::idClicked, pages_, &QStackedWidget::setCurrentIndex);

  auto* ok = new QPushButton(lang_.GetLangText(IDS_OK), this);
  ok->setObjectName("buttonOk");
  // OK is the default button, so Enter accepts the dialog. The other push buttons turn off
  // autoDefault so that focusing them does not take Enter away.
  ok->setDefault(true);
  auto* cancel = new QPushButton(lang_.GetLangText(IDS_CANCEL), this);
  cancel->setObjectName("buttonCancel");
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* body = new QHBoxLayout;
  body->setSpacing(18);
  body->addLayout(pageButtons);
  body->addWidget(pages_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  // Must come after all five pages exist, because it dereferences the Properties buttons,
  // fromToday_ and notFinished_, which stay null until the builders set them.
  applyRules();
  setMinimumSize(640, 360);
}

CAdvancedDlg::Choices CAdvancedDlg::directions() const {
  return {{lang_.GetLangText(IDS_SYNCHRONIZE), kBothWays},
          {lang_.GetLangText(IDS_PC2PH), kPcToPhone},
          {lang_.GetLangText(IDS_PH2PC), kPhoneToPc}};
}

CAdvancedDlg::Choices CAdvancedDlg::applications(bool firstOnly) const {
  // Outlook always comes first, and Outlook Express is added only when firstOnly is false, so a
  // page that passes true offers a single application.
  const bool version6 = isVersion6();
  Choices choices{{applicationName(lang_, kOutlook, version6), kOutlook}};
  if (!firstOnly)
    choices.emplace_back(applicationName(lang_, kOutlookExpress, version6), kOutlookExpress);
  return choices;
}

QComboBox* CAdvancedDlg::addList(QGridLayout* page, const char* name, StringId label, Option option,
                                 const Choices& choices) {
  // Each call appends a new row below the rows already in the grid, with the label in column 0 and
  // the list in column 1.
  const int row = page->rowCount();
  auto* list = new QComboBox;
  list->setObjectName(name);
  // A stored digit with no entry selects nothing and stays as it is.
  int selected = -1;
  for (const auto& [text, value] : choices) {
    // If two entries carry the same value, the later one wins. Example: a stored name order of 2
    // selects index 2, the third entry.
    if (value == options_[option]) selected = list->count();
    list->addItem(text, value);
  }
  list->setCurrentIndex(selected);
  // activated fires only on a user choice, not on the setCurrentIndex above, so building the page
  // never writes options_. The value is read from item data, so reordering entries keeps the
  // stored numbers.
  connect(list, &QComboBox::activated, this, [this, list, option](int index) {
    options_[option] = list->itemData(index).toInt();
    applyRules();
  });
  auto* caption = new QLabel(lang_.GetLangText(label));
  // The buddy lets a mnemonic in the label move focus to the list.
  caption->setBuddy(list);
  page->addWidget(caption, row, 0);
  page->addWidget(list, row, 1);
  return list;
}

QButtonGroup* CAdvancedDlg::addRadios(QGridLayout* page, const char* name, Option option,
                                      const Choices& choices) {
  // The group is parented to the layout, which is a QObject, and is exclusive by default. Each
  // radio's button id is its choice value, so idClicked below delivers the value itself.
  auto* group = new QButtonGroup(page);
  group->setObjectName(name);
  for (const auto& [text, value] : choices) {
    auto* radio = new QRadioButton(text);
    // The object name joins the group name and the value, e.g. "conflict2" for the third conflict
    // choice.
    radio->setObjectName(QStringLiteral("%1%2").arg(name).arg(value));
    // When no choice matches the stored option, no radio starts checked.
    radio->setChecked(value == options_[option]);
    group->addButton(radio, value);
    // Each radio gets its own new row, spanning both columns.
    page->addWidget(radio, page->rowCount(), 0, 1, 2);
  }
  connect(group, &QButtonGroup::idClicked, this, [this, option](int value) {
    options_[option] = value;
    applyRules();
  });
  return group;
}

QAbstractButton* CAdvancedDlg::propertiesButton(DataKind kind) {
  auto* button = new QPushButton(lang_.GetLangText(IDS_SYNC_PROPERTIES));
  button->setObjectName(QStringLiteral("properties%1").arg(static_cast<int>(kind)));
  button->setAutoDefault(false);
  // The kind is captured by value, and an empty callback makes the click do nothing.
  connect(button, &QPushButton::clicked, this, [this, kind] {
    if (openProperties_) openProperties_(kind);
  });
  return button;
}

namespace {

// A page: a titled grid of rows over a stretch, with an optional button at
// the bottom right.
QWidget* makePage(const QString& title, QGridLayout* rows, QAbstractButton* properties) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(title);
  QFont font = heading->font();
  font.setBold(true);
  // pixelSize() is -1 when the font is sized in points, so such headings get a fixed 18 pixels; a
  // 12-pixel font becomes 15.
  font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 3 : 18);
  heading->setFont(font);
  layout->addWidget(heading);
  // Only column 1 stretches, so the lists take the spare width while the labels keep theirs.
  rows->setColumnStretch(1, 1);
  rows->setVerticalSpacing(10);
  rows->setHorizontalSpacing(16);
  layout->addLayout(rows);
  // This stretch keeps the rows at the top and pushes any Properties button to the bottom; the
  // leading stretch in its row puts it at the right.
  layout->addStretch(1);
  // nullptr, as the conflict page passes, leaves out the bottom row.
  if (properties) {
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(properties);
    layout->addLayout(bottom);
  }
  return page;
}

}  // namespace

QWidget* CAdvancedDlg::contactPage() {
  auto* rows = new QGridLayout;
  addList(rows, "contactDirection", IDS_DIRECTION, ContactDirection, directions());
  addList(rows, "contactApplication", IDS_PIM_APPLICATION, ContactApplication, applications(false));
  addList(rows, "contactNameOrder", IDS_NAME_ORDER, ContactNameOrder,
          {{lang_.GetLangText(IDS_FIRST_SPACE_LAST_NAME), 0},
           {lang_.GetLangText(IDS_FIRSTLAST_NAME), 1},
           {lang_.GetLangText(IDS_LAST_SPACE_FIRST_NAME), 2},
           {lang_.GetLangText(IDS_LASTFIRST_NAME), 3}});
  // Kept for applyRules, which enables or disables this button.
  contactProperties_ = propertiesButton(Contacts);
  return makePage(lang_.GetLangText(IDS_CONTACTS), rows, contactProperties_);
}

QWidget* CAdvancedDlg::calendarPage() {
  auto* rows = new QGridLayout;
  addList(rows, "calendarDirection", IDS_DIRECTION, CalendarDirection, directions());
  // applications(true) limits the calendar to the kOutlook entry.
  addList(rows, "calendarApplication", IDS_PIM_APPLICATION, CalendarApplication,
          applications(true));
  QButtonGroup* entries = addRadios(rows, "calendarEntries", CalendarEntries,
                                    {{lang_.GetLangText(IDS_ALL_ENTRIES), kAllEntries},
                                     {lang_.GetLangText(IDS_FROM_TODAY), kFromToday}});
  // button(kFromToday) finds the radio whose id is that value; applyRules enables it from the
  // calendar direction.
  fromToday_ = entries->button(kFromToday);
  addList(rows, "calendarFuture", IDS_PERIOD_FUTURE, CalendarFuture,
          {{lang_.GetLangText(IDS_1_MONTH), 0},
           {lang_.GetLangText(IDS_3_MONTHS), 1},
           {lang_.GetLangText(IDS_6_MONTHS), 2},
           {lang_.GetLangText(IDS_1_YEAR), 3}});
  addList(rows, "calendarPast", IDS_PERIOD_PAST, CalendarPast,
          {{lang_.GetLangText(IDS_1_WEEK), 0},
           {lang_.GetLangText(IDS_2_WEEKS), 1},
           {lang_.GetLangText(IDS_1_MONTH), 2},
           {lang_.GetLangText(IDS_2_MONTHS), 3}});
  auto* note = new QLabel(lang_.GetLangText(IDS_PERIOD_NOTE));
  note->setObjectName("calendarNote");
  note->setWordWrap(true);
  // The note takes a new last row across both columns and wraps.
  rows->addWidget(note, rows->rowCount(), 0, 1, 2);
  calendarProperties_ = propertiesButton(Calendar);
  return makePage(lang_.GetLangText(IDS_CALENDAR), rows, calendarProperties_);
}

QWidget* CAdvancedDlg::todoPage() {
  auto* rows = new QGridLayout;
  addList(rows, "todoDirection", IDS_DIRECTION, TodoDirection, directions());
  addList(rows, "todoApplication", IDS_PIM_APPLICATION, TodoApplication, applications(false));
  QButtonGroup* entries =
      addRadios(rows, "todoEntries", TodoEntries,
                {{lang_.GetLangText(IDS_ALL_ENTRIES), kAllEntries},
                 {lang_.GetLangText(IDS_NOT_FINISHED_TASKS), kNotFinishedOnly}});
  // Kept so that applyRules can enable it from the to-do direction.
  notFinished_ = entries->button(kNotFinishedOnly);
  todoProperties_ = propertiesButton(Todo);
  return makePage(lang_.GetLangText(IDS_TODO), rows, todoProperties_);
}

QWidget* CAdvancedDlg::memoPage() {
  auto* rows = new QGridLayout;
  addList(rows, "memoDirection", IDS_DIRECTION, MemoDirection, directions());
  addList(rows, "memoApplication", IDS_PIM_APPLICATION, MemoApplication, applications(false));
  memoProperties_ = propertiesButton(Memo);
  return makePage(lang_.GetLangText(IDS_MEMO), rows, memoProperties_);
}

QWidget* CAdvancedDlg::conflictPage() {
  auto* rows = new QGridLayout;
  auto* question = new QLabel(lang_.GetLangText(IDS_CONFLICT_RESOLUTION_INFORMATION));
  question->setObjectName("conflictQuestion");
  question->setWordWrap(true);
  // The question fills row 0 across both columns, so the radios added next land below it.
  rows->addWidget(question, 0, 0, 1, 2);
  // The returned group is not kept, since no rule depends on the conflict choice.
  addRadios(rows, "conflict", ConflictResolution,
            {{lang_.GetLangText(IDS_RADIO_PIM_PRIORITY), 0},
             {lang_.GetLangText(IDS_RADIO_PHONE_PRIORITY), 1},
             {lang_.GetLangText(IDS_DO_NOTHING), 2}});
  return makePage(lang_.GetLangText(IDS_CONFLICT_RESOLUTION), rows, nullptr);
}

void CAdvancedDlg::applyRules() {
  // The contact button is only disabled, while the other three Properties buttons are hidden, each
  // judged by its own page's application option.
  contactProperties_->setEnabled(propertiesAvailable(options_[ContactApplication]));
  calendarProperties_->setVisible(propertiesAvailable(options_[CalendarApplication]));
  todoProperties_->setVisible(propertiesAvailable(options_[TodoApplication]));
  memoProperties_->setVisible(propertiesAvailable(options_[MemoApplication]));
  // These radios are enabled from their page's direction option. A radio that is already checked
  // stays checked when disabled, and its option keeps its value.
  fromToday_->setEnabled(entriesChoiceEnabled(options_[CalendarDirection]));
  notFinished_->setEnabled(entriesChoiceEnabled(options_[TodoDirection]));
}

}  // namespace orin::syncora
