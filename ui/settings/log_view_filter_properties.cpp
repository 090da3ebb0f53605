/*
 * Edits a 32-bit mask of log entry types in which bit i stands for type i, shown as two lists: a
 * named type whose bit is set sits in the right list, one whose bit is clear in the left. The
 * constructor splits the types by the mask it is given. After that MoveSelected and MoveClass
 * change lists and mask together, so Filter() needs no look at the lists. EditLogViewFilter starts
 * from the global filter and hands the result back without storing it.
 */
#include "settings/log_view_filter_properties.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "core/parameters.h"
#include "files/log_entry.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

// Copies by length, because a string_view need not end in a zero byte.
QString T(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CLogViewFilterProperties::CLogViewFilterProperties(uint32_t filter, QWidget* parent)
    : QDialog(parent), m_Filter(filter) {
  setObjectName(QStringLiteral("logViewFilterProperties"));
  setWindowTitle(QStringLiteral("Log Viewfilter Settings"));
  selected_ = new QListWidget(this);
  available_ = new QListWidget(this);
  selected_->setObjectName(QStringLiteral("ctl1152"));
  available_->setObjectName(QStringLiteral("ctl1151"));
  selected_->setAccessibleName(QStringLiteral("Selected messages"));
  available_->setAccessibleName(QStringLiteral("Available messages"));
  // Sorted lists place each added name by its text, so a row number says nothing about the type
  // number. That is why the moves below go by name.
  for (QListWidget* l : {selected_, available_}) {
    l->setSortingEnabled(true);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  // Types 1 to 30 without a name get no item, and their bits, like bits 0 and 31, keep the value
  // passed in. A filter of 0x6 has bits 1 and 2 set, so types 1 and 2, if named, start in the
  // selected list and the other named types in the available one.
  for (int i = 1; i <= 30; ++i) {
    const std::string_view name = LogTypeName(i);
    if (name.empty()) continue;
    ((m_Filter >> i) & 1u ? selected_ : available_)->addItem(T(name));
  }

  auto* add = new QPushButton(QStringLiteral(">"), this);
  auto* remove = new QPushButton(QStringLiteral("<"), this);
  add->setObjectName(QStringLiteral("ctl1153"));
  remove->setObjectName(QStringLiteral("ctl1154"));
  add->setAccessibleName(QStringLiteral("Select"));
  remove->setAccessibleName(QStringLiteral("Deselect"));
  connect(add, &QPushButton::clicked, this, [this] { MoveSelected(true); });
  connect(remove, &QPushButton::clicked, this, [this] { MoveSelected(false); });

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(remove);
  // One row per class of entries: the group title, the class for MoveClass and the numbers for the
  // object names of its two buttons.
  struct Group {
    const char* title;
    int cls;
    int allId, noneId;
  };
  const Group groups[] = {{"INFO", LOGCLASS_INFO, 1156, 1155},
                          {"WARN", LOGCLASS_WARNING, 1158, 1157},
                          {"ERROR", LOGCLASS_ERROR, 1160, 1159},
                          {"FATAL", LOGCLASS_FATAL, 1162, 1161}};
  for (const Group& g : groups) {
    auto* box = new QGroupBox(QLatin1String(g.title), this);
    auto* row = new QHBoxLayout(box);
    auto* none = new QPushButton(QStringLiteral("<<"), box);
    auto* all = new QPushButton(QStringLiteral(">>"), box);
    none->setObjectName(QStringLiteral("ctl%1").arg(g.noneId));
    all->setObjectName(QStringLiteral("ctl%1").arg(g.allId));
    none->setAccessibleName(QStringLiteral("Deselect all %1").arg(QLatin1String(g.title)));
    all->setAccessibleName(QStringLiteral("Select all %1").arg(QLatin1String(g.title)));
    row->addWidget(none);
    row->addWidget(all);
    // The class is captured by value, since g refers to a local array that is gone when the button
    // is clicked.
    connect(all, &QPushButton::clicked, this, [this, cls = g.cls] { MoveClass(cls, true); });
    connect(none, &QPushButton::clicked, this, [this, cls = g.cls] { MoveClass(cls, false); });
    middle->addWidget(box);
  }
  middle->addStretch();

  auto* availableColumn = new QVBoxLayout;
  availableColumn->addWidget(new QLabel(QStringLiteral("Available messages"), this));
  availableColumn->addWidget(available_);
  auto* selectedColumn = new QVBoxLayout;
  selectedColumn->addWidget(new QLabel(QStringLiteral("Selected messages"), this));
  selectedColumn->addWidget(selected_);
  auto* lists = new QHBoxLayout;
  lists->addLayout(availableColumn, 1);
  lists->addLayout(middle);
  lists->addLayout(selectedColumn, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* help = buttons->addButton(QStringLiteral("Help..."), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("ctl1163"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowSettingsHelp("::/html/idd_logfilter_prop.htm"); });
  // F1 clicks the Help button, so key and button share one handler.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, help, &QPushButton::click);
  auto* top = new QVBoxLayout(this);
  top->addLayout(lists, 1);
  top->addWidget(buttons);
}

// Adds the name to the target list and sets or clears its bit; taking the item out of the source
// list is left to the caller.
void CLogViewFilterProperties::Move(QListWidget* to, const QString& name) {
  to->addItem(name);
  const bool select = to == selected_;
  // The text is the only link from an item back to its type. The loop does not stop at the first
  // hit, so types that shared a name would change together.
  for (int i = 1; i <= 30; ++i) {
    if (T(LogTypeName(i)) != name || LogTypeName(i).empty()) continue;
    if (select) m_Filter |= 1u << i;
    else m_Filter &= ~(1u << i);
  }
}

void CLogViewFilterProperties::MoveSelected(bool toSelected) {
  QListWidget* from = toSelected ? available_ : selected_;
  QListWidget* to = toSelected ? selected_ : available_;
  QList<QListWidgetItem*> items = from->selectedItems();
  std::sort(items.begin(), items.end(),
            [from](QListWidgetItem* a, QListWidgetItem* b) { return from->row(a) < from->row(b); });
  if (items.size() > 32) items.resize(32);
  // Only the target list changes in this loop. The source items stay in place until all names are
  // copied, which keeps the collected pointers valid.
  for (QListWidgetItem* item : items) {
    Move(to, item->text());
    item->setSelected(false);
  }
  // takeItem() gives up the list's ownership, so the item has to be deleted here. The row is
  // looked up anew each time because earlier removals shift rows.
  for (auto it = items.rbegin(); it != items.rend(); ++it) delete from->takeItem(from->row(*it));
}

// Goes through the types, not the list's selection, so the result does not depend on what is
// highlighted.
void CLogViewFilterProperties::MoveClass(int logClass, bool select) {
  QListWidget* from = select ? available_ : selected_;
  QListWidget* to = select ? selected_ : available_;
  for (int i = 1; i <= 30; ++i) {
    if (g_LogClassOfType[static_cast<std::size_t>(i)] != logClass || LogTypeName(i).empty()) continue;
    const bool set = (m_Filter >> i) & 1u;
    // A type already on the wanted side is skipped; otherwise its name would appear there twice.
    // With types 3 and 4 in the class and only bit 3 set, selecting the class moves just type 4.
    if (set == select) continue;
    const QString name = T(LogTypeName(i));
    const QList<QListWidgetItem*> found = from->findItems(name, Qt::MatchExactly);
    for (QListWidgetItem* item : found) delete from->takeItem(from->row(item));
    to->addItem(name);
    if (select) m_Filter |= 1u << i;
    else m_Filter &= ~(1u << i);
  }
}

// An empty optional means the dialog was not accepted. A returned 0 is a real result: a filter
// with no type selected.
std::optional<uint32_t> EditLogViewFilter(QWidget* parent) {
  CLogViewFilterProperties dlg(g_Parameters.LogViewFilter, parent);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.Filter();
}

}  // namespace vx::ui
