/*
 * Edits a copy of the trigger settings, m_Settings, and commits it as a whole when the dialog is
 * accepted. Two choices steer what the user sees: the target, which decides whether the dialog may
 * change anything, and the selected event m_nEvent, which picks a row of kEventRows and so the
 * attributes shown. The handlers change the copy first and then refresh: FillEventList for the
 * marks, ShowEventAttributes for the boxes, UpdateEnabling for what can be used.
 * ShowEventAttributes ends with UpdateEnabling, so a handler that calls it needs no second call.
 */
#include "settings/trigger_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "core/string_ids.h"
#include "settings/id_selection.h"
#include "settings/list_activate_keys.h"
#include "common/box_follow.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

// The trigger events evaluated at the net map's build.
constexpr int kNodeInEvent = 2;
constexpr int kNodeOutEvent = 3;

// One bit for each attribute control, combined in EventRow::shown. Timeout with the node group,
// for example, is 1 + 8 = 9.
enum Shown : unsigned {
  kShowTimeout = 1, kShowIncomplete = 2, kShowCrc = 4, kShowGroup = 8, kShowLink = 16, kShowExt = 32, kShowPre = 64
};

// A node choice button of one event: its caption, the title of the selection dialog it opens, and
// the flag passed on to that dialog.
struct NodeButton {
  uint32_t caption = 0;  // 0: no button
  uint32_t title = 0;
  bool withIdZero = false;
};

// What the attributes group shows for one event. The did button takes its caption from the row.
// For the sid button the row's caption decides only whether it is visible, as its text is set once
// in the constructor.
struct EventRow {
  unsigned shown;
  NodeButton did;
  NodeButton sid;
};

// Indexed by the event number, in the same order as the texts from kTriggerEventFirst and the
// stored TriggerEvents. Rows 2 and 3 are kNodeInEvent and kNodeOutEvent. Row 8 is the fullest:
// time-out, incomplete, CRC, and both node buttons with the AND/OR list. An inserted row would
// shift the attributes of the events behind it.
constexpr EventRow kEventRows[kTriggerEventCount] = {
    {0, {}, {}},
    {0, {}, {}},
    {kShowGroup, {ids::kNidButton, ids::kNodeIdSelection, true}, {}},
    {kShowGroup, {ids::kNidButton, ids::kNodeIdSelection, true}, {}},
    {kShowGroup, {ids::kNidButton, ids::kReceiverIdSelection, true}, {}},
    {kShowTimeout, {}, {}},
    {kShowGroup, {ids::kDidButton, ids::kNodeIdSelection, true}, {}},
    {kShowTimeout, {}, {}},
    {kShowTimeout | kShowIncomplete | kShowCrc | kShowGroup | kShowLink,
     {ids::kDidButton, ids::kReceiverIdSelection, true},
     {ids::kSidButton, ids::kSenderIdSelection, false}},
    {kShowTimeout | kShowGroup, {ids::kDidButton, ids::kReceiverIdSelection, false}, {}},
    {0, {}, {}},
    {0, {}, {}},
    {kShowExt | kShowPre, {}, {}},
    {kShowExt | kShowPre, {}, {}},
};

// Offered for both counts. Each must fit the 16 bits it is stored in, and is written as plain
// digits because the text is parsed back and compared exactly.
const char* const kCounts[] = {"10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "10000"};

// The picture beside the external input's option: an inverted (active low) signal.
QPixmap InvertedInputPicture() {
  QPixmap picture(28, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(QPen(Qt::black, 1.5));
  // y grows downwards, so the line starts high at 3, drops to 13 between x 9 and 19, and returns.
  painter.drawPolyline(QPolygon({{1, 3}, {9, 3}, {9, 13}, {19, 13}, {19, 3}, {27, 3}}));
  return picture;
}

}  // namespace

CTriggerSettings::CTriggerSettings(uint32_t opener, QWidget* parent) : QDialog(parent), m_nOpener(opener) {
  setWindowTitle(ResText(ids::kTriggerTitle));
  m_TriggerActive = new QCheckBox(ResText(ids::kTriggerModeActive), this);
  m_MultiTrigger = new QCheckBox(ResText(ids::kMultiTrigger), this);
  m_Target = new QComboBox(this);
  // The item order is the stored value: index 0 is TriggerTarget 0, index 1 is TriggerTarget 1.
  m_Target->addItems({ResText(ids::kTargetFirst), ResText(ids::kTargetFirst + 1)});
  auto* levelLabel = new QLabel(ResText(ids::kLevel), this);
  levelLabel->setBuddy(m_Target);
  m_Target->setAccessibleName(levelLabel->text());

  auto* eventGroup = new QGroupBox(ResText(ids::kTriggerEvent), this);
  m_Events = new QListWidget(eventGroup);
  m_Events->setAccessibleName(eventGroup->title());
  // Gives the keyboard the same toggle as the double click connected below.
  InstallListActivateKeys(m_Events, [this] { OnToggleEventActive(); });
  (new QVBoxLayout(eventGroup))->addWidget(m_Events);

  m_Attributes = new QGroupBox(ResText(ids::kAttributes), this);
  m_EventActive = new QCheckBox(ResText(ids::kActive), m_Attributes);
  m_Timeout = new QCheckBox(ResText(ids::kTimeout), m_Attributes);
  m_Incomplete = new QCheckBox(ResText(ids::kIncomplete), m_Attributes);
  m_CrcError = new QCheckBox(ResText(ids::kCrcError), m_Attributes);
  m_ExtOption = new QCheckBox(m_Attributes);
  m_ExtOption->setAccessibleName(ResText(ids::kInvertedInput));
  m_ExtOption->setToolTip(ResText(ids::kInvertedInput));
  m_ExtPicture = new QLabel(m_Attributes);
  m_ExtPicture->setPixmap(InvertedInputPicture());
  m_ExtPicture->setAccessibleName(ResText(ids::kInvertedInput));
  m_PreCondition = new QCheckBox(ResText(ids::kPreCondition), m_Attributes);
  m_NodeGroup = new QGroupBox(ResText(ids::kNodeSelection), m_Attributes);
  m_Sid = new QPushButton(ResText(ids::kSidButton), m_NodeGroup);
  m_Did = new QPushButton(ResText(ids::kDidButton), m_NodeGroup);
  m_Link = new QComboBox(m_NodeGroup);
  m_Link->addItems({ResText(ids::kLinkFirst), ResText(ids::kLinkFirst + 1)});
  m_Link->setAccessibleName(ResText(ids::kLinkFirst) + "/" + ResText(ids::kLinkFirst + 1));
  auto* nodeLayout = new QHBoxLayout(m_NodeGroup);
  nodeLayout->addWidget(m_Sid);
  nodeLayout->addWidget(m_Link);
  nodeLayout->addWidget(m_Did);
  auto* attributes = new QGridLayout(m_Attributes);
  attributes->addWidget(m_EventActive, 0, 0);
  attributes->addWidget(m_Timeout, 1, 0);
  attributes->addWidget(m_Incomplete, 2, 0);
  attributes->addWidget(m_CrcError, 3, 0);
  auto* ext = new QHBoxLayout;
  ext->addWidget(m_ExtOption);
  ext->addWidget(m_ExtPicture);
  ext->addStretch();
  attributes->addLayout(ext, 1, 1);
  attributes->addWidget(m_PreCondition, 2, 1);
  attributes->addWidget(m_NodeGroup, 4, 0, 1, 2);
  // "Node in" and "Node out" are evaluated when the net map is built, and it
  // is built from the first node's ITT marks only: without their capture the
  // dialog says why such a trigger never fires.
  m_NodeNote = new QLabel(QStringLiteral("Node in and Node out fire when the net map is built, which needs the ITT "
                                         "of the first node. \"ITT FIRST NODE always on\" is off in the extended "
                                         "settings: these events do not fire."),
                          m_Attributes);
  m_NodeNote->setWordWrap(true);
  m_NodeNote->setObjectName(QStringLiteral("nodeEventNote"));
  attributes->addWidget(m_NodeNote, 5, 0, 1, 2);
  attributes->setRowStretch(6, 1);

  auto* counts = new QGroupBox(ResText(ids::kPrePostTrigger), this);
  m_PreTrigger = new QComboBox(counts);
  m_PostTrigger = new QComboBox(counts);
  for (const char* c : kCounts) {
    m_PreTrigger->addItem(c);
    m_PostTrigger->addItem(c);
  }
  // Only the post-trigger list gets this item, so the pre-trigger text can be parsed as a number
  // without a special case.
  m_PostTrigger->addItem(ResText(ids::kInfinite));
  auto* countLayout = new QGridLayout(counts);
  const std::pair<uint32_t, QComboBox*> countRows[] = {{ids::kPreTrigger, m_PreTrigger}, {ids::kPostTrigger, m_PostTrigger}};
  int row = 0;
  for (const auto& [label, list] : countRows) {
    auto* text = new QLabel(ResText(label), counts);
    text->setBuddy(list);
    list->setAccessibleName(text->text());
    countLayout->addWidget(text, row, 0);
    countLayout->addWidget(list, row++, 1);
  }


  auto* top = new QHBoxLayout;
  top->addWidget(m_TriggerActive);
  top->addWidget(m_MultiTrigger);
  top->addStretch();
  top->addWidget(levelLabel);
  top->addWidget(m_Target);
  auto* middle = new QHBoxLayout;
  middle->addWidget(eventGroup, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(m_Attributes);
  right->addWidget(counts);
  middle->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle);
  m_Ok = AddHelpOkCancelRow(this, layout, ResText(ids::kHelpDots), "::/html/idd_einstellungen_trigger.htm").ok;

  // The boxes follow their state, whatever changed it (a click, a key, an
  // assistive tool's Toggle action).
  FollowBoxState(m_TriggerActive, this, [this] { return m_Settings.TriggerActive != 0; }, [this] { OnTriggerActive(); });
  // Stores the new state instead of flipping the old one, so a signal raised by a setChecked from
  // code does no harm: it writes the value just shown.
  connect(m_MultiTrigger, &QCheckBox::toggled, this, [this](bool on) { m_Settings.MultiTrigger = on ? 1 : 0; });
  connect(m_Target, &QComboBox::activated, this, &CTriggerSettings::OnTargetSelChange);
  connect(m_PreTrigger, &QComboBox::activated, this, &CTriggerSettings::OnPreTriggerSelChange);
  connect(m_PostTrigger, &QComboBox::activated, this, &CTriggerSettings::OnPostTriggerSelChange);
  connect(m_Events, &QListWidget::currentRowChanged, this, &CTriggerSettings::OnEventSelChange);
  connect(m_Events, &QListWidget::itemDoubleClicked, this, &CTriggerSettings::OnToggleEventActive);
  FollowBoxState(m_EventActive, this, [this] { return Event().EventActive != 0; }, [this] { OnToggleEventActive(); });
  connect(m_Timeout, &QCheckBox::toggled, this, [this](bool on) { Event().EventTimeout = on ? 1 : 0; });
  // The boxes whose handlers differ only in the field they flip. The member pointer is captured by
  // value, because this array ends with the constructor while the handlers live on.
  const std::pair<QCheckBox*, uint32_t S_TRIGGER_EVENT::*> toggles[] = {
      {m_Incomplete, &S_TRIGGER_EVENT::EventIncomplete},
      {m_CrcError, &S_TRIGGER_EVENT::EventCrcError},
      {m_ExtOption, &S_TRIGGER_EVENT::EventExtOption},
      {m_PreCondition, &S_TRIGGER_EVENT::EventPreCondition}};
  for (const auto& [box, field] : toggles)
    FollowBoxState(box, this, [this, field] { return Event().*field != 0; }, [this, field] {
      Event().*field = Event().*field ? 0 : 1;
      UpdateEnabling();
      ShowEventAttributes();
    });
  // The index is the stored value: 0 for the first link text, 1 for the second.
  connect(m_Link, &QComboBox::activated, this, [this](int i) { Event().EventIdLink = static_cast<uint16_t>(i); });
  connect(m_Sid, &QPushButton::clicked, this, [this] { OnNodeButton(true); });
  connect(m_Did, &QPushButton::clicked, this, [this] { OnNodeButton(false); });
  NameControlsByText(this);

  // Opening
  m_Settings = g_Parameters.TriggerSettings;
  // The controls are already connected and their handlers work on m_Settings, so it has to be
  // loaded before anything from here on sets a control.
  FillEventList();
  // A stored target above 1 selects nothing. The target then matches neither opener 0 nor 1, and
  // UpdateEnabling leaves just the target list and the buttons beside OK usable.
  m_Target->setCurrentIndex(m_Settings.TriggerTarget <= 1 ? static_cast<int>(m_Settings.TriggerTarget) : -1);
  ShowPreTrigger();
  const QString post = m_Settings.PostTrigger == kPostTriggerInfinite ? ResText(ids::kInfinite)
                                                                        : QString::number(m_Settings.PostTrigger);
  // A stored count that is not offered, say 300, gives index -1 and an empty box. The copy keeps
  // the 300 until the user picks another count.
  m_PostTrigger->setCurrentIndex(m_PostTrigger->findText(post, Qt::MatchExactly));
  m_TriggerActive->setChecked(m_Settings.TriggerActive != 0);
  m_MultiTrigger->setChecked(m_Settings.MultiTrigger != 0);
  UpdateEnabling();
  ShowEventAttributes();
}

// Rewrites the rows with their "* " marks. Without the blocker, clear() and setCurrentRow() would
// report selection changes in the middle of the rebuild. The selection returns to m_nEvent.
void CTriggerSettings::FillEventList() {
  const QSignalBlocker block(m_Events);
  m_Events->clear();
  for (int i = 0; i < kTriggerEventCount; ++i)
    m_Events->addItem(QString(m_Settings.TriggerEvents[i].EventActive ? "* " : "  ") +
                      ResText(vx::ids::kTriggerEventFirst + static_cast<uint32_t>(i)));
  m_Events->setCurrentRow(m_nEvent);
}

// Each target has its own pre-trigger count, and this list shows the one of the current target:
// PreTriggerApe for 1, PreTriggerRecord otherwise. Call it after each change of TriggerTarget.
// PostTrigger is shared by both.
void CTriggerSettings::ShowPreTrigger() {
  const uint16_t value = m_Settings.TriggerTarget == 1 ? m_Settings.PreTriggerApe : m_Settings.PreTriggerRecord;
  m_PreTrigger->setCurrentIndex(m_PreTrigger->findText(QString::number(value), Qt::MatchExactly));
}

// Loads the boxes from the selected event and shows those its row names. Hidden boxes are set too,
// so none keeps the state of the event shown before. m_nEvent must be a valid index, which
// OnEventSelChange ensures.
void CTriggerSettings::ShowEventAttributes() {
  const EventRow& row = kEventRows[m_nEvent];
  const S_TRIGGER_EVENT& e = m_Settings.TriggerEvents[m_nEvent];
  m_EventActive->setChecked(e.EventActive != 0);
  m_Timeout->setChecked(e.EventTimeout != 0);
  m_Incomplete->setChecked(e.EventIncomplete != 0);
  m_CrcError->setChecked(e.EventCrcError != 0);
  m_ExtOption->setChecked(e.EventExtOption != 0);
  m_PreCondition->setChecked(e.EventPreCondition != 0);
  // A stored link above 1 has no item and leaves the list without a selection.
  m_Link->setCurrentIndex(e.EventIdLink <= 1 ? e.EventIdLink : -1);
  // An event without this button keeps the previous caption, which does not matter as the button
  // is hidden below.
  if (row.did.caption != 0) m_Did->setText(ResText(row.did.caption));
  // NameControlsByText ran once and skips controls that have a name, so the name has to follow the
  // caption here.
  m_Did->setAccessibleName(m_Did->text());
  m_Timeout->setVisible(row.shown & kShowTimeout);
  m_Incomplete->setVisible(row.shown & kShowIncomplete);
  m_CrcError->setVisible(row.shown & kShowCrc);
  m_NodeGroup->setVisible(row.shown & kShowGroup);
  m_Link->setVisible(row.shown & kShowLink);
  m_ExtOption->setVisible(row.shown & kShowExt);
  m_ExtPicture->setVisible(row.shown & kShowExt);
  m_PreCondition->setVisible(row.shown & kShowPre);
  m_Did->setVisible(row.did.caption != 0);
  m_Sid->setVisible(row.sid.caption != 0);
  const bool nodeEvent = m_nEvent == kNodeInEvent || m_nEvent == kNodeOutEvent;
  // The note appears for the two node events only while the capture they depend on is switched
  // off.
  m_NodeNote->setVisible(nodeEvent && g_Parameters.IttFirstNodeAlwaysOn == 0);
  UpdateEnabling();
}

// Three conditions, each including the one before: own (the target chosen is the one this dialog
// was opened for), on (trigger mode is active), armed (the selected event is active). With opener
// 0 and target 1 chosen, own is false: the settings and OK are disabled and only the target can be
// changed back.
void CTriggerSettings::UpdateEnabling() {
  const bool own = m_Target->currentIndex() == static_cast<int>(m_nOpener);
  const bool on = own && m_Settings.TriggerActive != 0;
  const bool armed = on && m_Settings.TriggerEvents[m_nEvent].EventActive != 0;
  const bool pacData = g_Parameters.PacDataOn != 0;
  m_TriggerActive->setEnabled(own);
  m_Ok->setEnabled(own);
  for (QWidget* w : std::initializer_list<QWidget*>{m_Events, m_PreTrigger, m_PostTrigger, m_MultiTrigger, m_EventActive})
    w->setEnabled(on);
  for (QWidget* w : std::initializer_list<QWidget*>{m_Timeout, m_ExtOption, m_ExtPicture, m_PreCondition, m_NodeGroup,
                                                    m_Sid, m_Did, m_Link})
    w->setEnabled(armed);
  // These two also need PacDataOn, besides an active event.
  m_Incomplete->setEnabled(armed && pacData);
  m_CrcError->setEnabled(armed && pacData);
}

// Flips the copy and then sets the box from it. The refresh is needed because on, and with it
// nearly every control, depends on this value.
void CTriggerSettings::OnTriggerActive() {
  m_Settings.TriggerActive = m_Settings.TriggerActive ? 0 : 1;
  m_TriggerActive->setChecked(m_Settings.TriggerActive != 0);
  ShowEventAttributes();
}

void CTriggerSettings::OnTargetSelChange(int index) {
  if (index < 0) return;
  // The copy changes even when the target is not the opener's, but OK is then disabled, so a
  // committed TriggerTarget equals the opener.
  m_Settings.TriggerTarget = static_cast<uint32_t>(index);
  // Shows the count of the new target. The other target's count stays in the copy: going from 0 to
  // 1 and back loses neither.
  ShowPreTrigger();
  UpdateEnabling();
}

// Writes to the count of the current target, by the same test as in ShowPreTrigger. The two must
// stay alike, or the list would show one count and change the other.
void CTriggerSettings::OnPreTriggerSelChange(int index) {
  if (index < 0) return;
  const auto value = static_cast<uint16_t>(m_PreTrigger->itemText(index).toUInt());
  (m_Settings.TriggerTarget == 1 ? m_Settings.PreTriggerApe : m_Settings.PreTriggerRecord) = value;
}

void CTriggerSettings::OnPostTriggerSelChange(int index) {
  if (index < 0) return;
  const QString text = m_PostTrigger->itemText(index);
  // Test for the "infinite" text first: toUInt() would turn it into 0.
  m_Settings.PostTrigger = text == ResText(ids::kInfinite) ? kPostTriggerInfinite : static_cast<uint16_t>(text.toUInt());
}

void CTriggerSettings::OnEventSelChange(int index) {
  // The list reports -1 when it has no current row. m_nEvent keeps its last valid value then,
  // since it is used as an index without further checks.
  if (index < 0 || index >= kTriggerEventCount) return;
  // Must change before the boxes are set: their signals reach handlers that store through Event().
  m_nEvent = index;
  ShowEventAttributes();
}

void CTriggerSettings::OnToggleEventActive() {
  // Double clicks and keys in the list come here without passing the box, so its enabled state is
  // the common gate: no change while the trigger mode is off or another target is chosen.
  if (!m_EventActive->isEnabled()) return;
  Event().EventActive = Event().EventActive ? 0 : 1;
  // Renews the "* " mark and keeps the row. The attributes follow, as their enabling depends on
  // EventActive.
  FillEventList();
  ShowEventAttributes();
}

void CTriggerSettings::OnNodeButton(bool sender) {
  const NodeButton& button = sender ? kEventRows[m_nEvent].sid : kEventRows[m_nEvent].did;
  // The row has no such button for this event, so there is no selection to edit.
  if (button.caption == 0) return;
  // A reference into the copy, so the accepted choice lands there directly. From here on the name
  // hides the namespace ids within this method.
  auto& ids = sender ? Event().EventSidSelect : Event().EventDidSelect;
  CIDSelection dialog(button.title, this, button.withIdZero);
  dialog.LoadStates(ids);
  // Cancel in the selection dialog leaves the event's nodes as they were.
  if (dialog.exec() == QDialog::Accepted) dialog.StoreStates(ids);
}

void CTriggerSettings::accept() {
  // Repeats the condition of the OK button, so that a call reaching accept() by another way cannot
  // store settings for a foreign target.
  if (!m_Ok->isEnabled()) return;
  // Replaces the trigger settings as a whole, including events that were not touched. Other fields
  // must stay out of this commit, as it is announced for the Recording group. It comes before
  // QDialog::accept(), so the block is up to date when exec() returns.
  CommitSettings(SettingsGroup::Recording, [this](S_PARAMETERS& p) { p.TriggerSettings = m_Settings; });
  QDialog::accept();
}

// Blocks until the dialog closes. True means the settings have already been committed, so the
// caller has nothing to store.
bool RunTriggerSettings(uint32_t opener, QWidget* parent) {
  CTriggerSettings dialog(opener, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vx::ui
