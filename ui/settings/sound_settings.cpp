/*
 * Edits a private copy of the sound table and the master switch. The constructor copies both from
 * the parameter block, the handlers change the copy, and Refresh rebuilds the two lists from it.
 * StoreSoundSettings writes the copy back in one commit. The file list shows bare file names while
 * the table holds full paths, so a chosen name is turned back into a path by searching the table.
 * Programmatic changes of the lists run with their signals blocked, so that they do not come back
 * as user choices.
 */
#include "settings/sound_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/box_follow.h"
#include "core/host.h"
#include "core/string_ids.h"
#include "common/user_file.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "common/plain_message_box.h"

namespace vx::ui {

namespace {

// One byte of each entry is kept for the terminating zero.
constexpr std::size_t kSoundPathMax = sizeof(S_SOUND_TABLE::Files[0]) - 1;  // 255 bytes

// Paths are stored in the file system's encoding, so the name goes through decodeName and not
// through the Latin-1 helpers.
QString NameOf(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(FileNameComponent(path))); }

}  // namespace

CSoundEinstellungen::CSoundEinstellungen(QWidget* parent) : QDialog(parent) {
  {
    // The inner block ends the lock right after the copy, so building the widgets does not hold up
    // other users of the parameters.
    std::lock_guard lock(ParamsMutex());
    m_Table = g_Parameters.SoundTable;
    m_bUseSounds = g_Parameters.UseSounds != 0;
  }
  setWindowTitle(ResText(ids::kSoundTitle));
  for (int i = 0; i < kSoundEventCount; ++i)
    m_EventNames[static_cast<std::size_t>(i)] = ResText(vx::ids::kSoundEventFirst + static_cast<uint32_t>(i)).left(31);
  m_UseSounds = new QCheckBox(ResText(ids::kUseSounds), this);
  auto* eventGroup = new QGroupBox(ResText(ids::kEvent), this);
  m_Events = new QListWidget(eventGroup);
  m_Events->setAccessibleName(eventGroup->title());
  m_Events->setMinimumWidth(220);
  (new QVBoxLayout(eventGroup))->addWidget(m_Events);
  auto* soundGroup = new QGroupBox(ResText(ids::kSoundTitle), this);
  m_Files = new QComboBox(soundGroup);
  m_Files->setAccessibleName(ResText(ids::kSoundFile));
  m_Files->setMinimumWidth(200);
  auto* file = new QPushButton(ResText(ids::kFileDots), soundGroup);
  auto* test = new QPushButton(ResText(ids::kTest), soundGroup);
  auto* soundLayout = new QVBoxLayout(soundGroup);
  soundLayout->addWidget(m_Files);
  auto* soundButtons = new QHBoxLayout;
  soundButtons->addWidget(file);
  soundButtons->addWidget(test);
  soundButtons->addStretch();
  soundLayout->addLayout(soundButtons);
  soundLayout->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(eventGroup, 1);
  middle->addWidget(soundGroup, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_UseSounds);
  layout->addLayout(middle);
  AddHelpOkCancelRow(this, layout, ResText(ids::kHelpDots), "::/html/idd_snd.htm");

  // Whatever changed the box (a click, a key, an assistive tool's Toggle).
  FollowBoxState(m_UseSounds, this, [this] { return m_bUseSounds; }, [this] { OnUseSounds(); });
  connect(m_Events, &QListWidget::currentRowChanged, this, &CSoundEinstellungen::OnEventListSelChange);
  // activated reports user choices, unlike currentIndexChanged, which a setCurrentIndex from code
  // would also raise.
  connect(m_Files, &QComboBox::activated, this, &CSoundEinstellungen::OnSoundFileSelChange);
  connect(file, &QPushButton::clicked, this, &CSoundEinstellungen::OnFile);
  connect(test, &QPushButton::clicked, this, &CSoundEinstellungen::OnTest);
  // Runs after the controls are built. The accessible names set by hand above stay, because it
  // fills in missing ones only.
  NameControlsByText(this);

  // Selects event 0 and fills both lists. Its signals are blocked, so it also sets the matching
  // file itself.
  Refresh(0);
  m_UseSounds->setChecked(m_bUseSounds);
}

// No range check: event must be 0 to kSoundEventCount - 1. SelectFileOf and the handlers check
// before they call.
std::string CSoundEinstellungen::Entry(int event) const {
  return std::string(vx::ParamText(m_Table.Files[event]));
}

void CSoundEinstellungen::SetEntry(int event, const std::string& path) {
  vx::SetParamText(m_Table.Files[event], path);
}

int CSoundEinstellungen::SelectedEvent() const { return m_Events->currentRow(); }

// Rebuilds both lists from m_Table, so the marks and the file names follow each change, and a file
// no event uses any more disappears. Pass the row that is to stay selected, since clear() loses
// it.
void CSoundEinstellungen::Refresh(int event) {
  const QSignalBlocker blockEvents(m_Events);
  const QSignalBlocker blockFiles(m_Files);
  m_Events->clear();
  m_Files->clear();
  m_Files->addItem(ResText(ids::kSoundNone));
  for (int i = 0; i < kSoundEventCount; ++i) {
    const std::string path = Entry(i);
    const QString& name = m_EventNames[static_cast<std::size_t>(i)];
    if (!path.empty()) {
      // Both prefixes are two characters, "* " for an event with a file and two spaces for one
      // without.
      m_Events->addItem("* " + name);
      AddSoundFileName(path);
    } else {
      m_Events->addItem("  " + name);
    }
  }
  m_Events->setCurrentRow(event);
  SelectFileOf(event);
}

// The file list holds each file name once, sorted.
void CSoundEinstellungen::AddSoundFileName(const std::string& path) {
  if (path.empty()) return;
  const QString name = NameOf(path);
  // MatchFixedString alone ignores case. With the second flag "Bell.wav" and "bell.wav" are two
  // items.
  if (m_Files->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) return;
  // The "none" item takes part in the comparison, so a name that sorts before it lands above it.
  // Code must find that item by its text, not by index 0.
  int at = 0;
  while (at < m_Files->count() && QString::localeAwareCompare(m_Files->itemText(at), name) < 0) ++at;
  m_Files->insertItem(at, name);
}

// An event out of range, such as -1 when no row is current, selects the "none" item.
void CSoundEinstellungen::SelectFileOf(int event) {
  const std::string path = event >= 0 && event < kSoundEventCount ? Entry(event) : std::string();
  const QString text = path.empty() ? ResText(ids::kSoundNone) : NameOf(path);
  const QSignalBlocker block(m_Files);
  m_Files->setCurrentIndex(m_Files->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void CSoundEinstellungen::OnEventListSelChange(int event) { SelectFileOf(event); }

void CSoundEinstellungen::OnSoundFileSelChange(int index) {
  const int event = SelectedEvent();
  if (event < 0 || index < 0) return;
  const QString text = m_Files->itemText(index);
  // "None" has no path to look up: it clears the entry.
  if (text == ResText(ids::kSoundNone)) {
    SetEntry(event, {});
  } else {
    // The item is only a name. The first entry from event 0 upwards whose file has this name
    // supplies the full path.
    for (int i = 0; i < kSoundEventCount; ++i) {
      const std::string path = Entry(i);
      if (!path.empty() && NameOf(path) == text) {
        SetEntry(event, path);
        break;
      }
    }
  }
  // Needed even though the box already shows the choice: the event's "* " mark and the set of
  // listed files may have changed.
  Refresh(event);
}

// Every check comes before SetEntry, so a refused path leaves the old entry in place. With no
// event selected or an empty name it returns false without a message. A path that does not exist
// is taken.
bool CSoundEinstellungen::SetSelectedEventFile(const QString& path) {
  const int event = SelectedEvent();
  if (event < 0) return false;
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.isEmpty()) return false;
  // Counts encoded bytes: 128 letters of two bytes each make 256 and are refused, although they
  // are only 128 characters.
  if (static_cast<std::size_t>(bytes.size()) > kSoundPathMax) {
    ShowPlainMessage(this, QMessageBox::Warning, ResText(ids::kWarningCaption), ResText(ids::kSoundPathTooLong));
    return false;
  }
  // A FIFO, device or folder would hold the player: refused here.
  if (QFileInfo::exists(path) && !IsRegularUserFile(bytes.toStdString())) {
    QMessageBox::warning(this, ResText(ids::kWarningCaption), path + '\n' + UserFileErrorText(kNotRegularFile));
    return false;
  }
  SetEntry(event, bytes.toStdString());
  Refresh(event);
  return true;
}

void CSoundEinstellungen::OnFile() {
  const QString path = ChooseFile(this, {false, QString(), QString(), "wav",
                                         FileDialogFilterOf(ids::kSoundFileFilter)});
  if (!path.isEmpty()) SetSelectedEventFile(path);
}

// Plays the entry of the copy, so a new choice can be heard before OK. The master switch is not
// consulted here.
void CSoundEinstellungen::OnTest() {
  const int event = SelectedEvent();
  if (event < 0) return;
  const std::string path = Entry(event);
  if (!path.empty()) vx::Host().PlaySound(path);
}

void CSoundEinstellungen::OnUseSounds() {
  // The copy flips before the box is set, so when setChecked raises its signal, both already
  // agree.
  m_bUseSounds = !m_bUseSounds;
  m_UseSounds->setChecked(m_bUseSounds);
}

void StoreSoundSettings(const CSoundEinstellungen& dialog) {
  // Touch only fields of the announced group in this function: debug builds check the commit
  // against the table of groups.
  CommitSettings(SettingsGroup::Alarm, [&dialog](S_PARAMETERS& p) {
    p.UseSounds = dialog.UseSounds() ? 1 : 0;
    p.SoundTable = dialog.Table();
  });
}

}  // namespace vx::ui
