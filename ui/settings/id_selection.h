// The node ID selection dialog: the 256 node IDs as a 16 x 16 grid of cells
// that the user toggles, with "Set all", "Clear all", "Invert" and the
// decimal/hexadecimal switch of the captions (g_Parameters.IdHexDisplay, the
// only setting it writes). The caller loads the cell states, runs the dialog
// and takes the states back when it ends with OK.
//
// Keys: Tab reaches the cells and the buttons; the arrow keys move between
// cells; Space toggles the focused cell.
//
// Thread: the GUI thread.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <array>
#include <cstdint>

#include "core/parameters.h"

class QPushButton;

namespace vx::ui {

// One cell: state 0 not selected, 1 selected, 2 not set.
class CSingleID : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kWidth = 28;
  static constexpr int kHeight = 18;

  explicit CSingleID(QWidget* parent = nullptr);
  void SetId(uint32_t id);
  uint32_t Id() const { return m_nId; }
  uint32_t State() const { return m_nState; }
  void SetState(uint32_t state);
  // The caption as painted: decimal, or two upper-case hex digits.
  QString Caption() const;
  void UpdateCaption();

  QSize sizeHint() const override { return {kWidth, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uint32_t m_nState = 2;
  uint32_t m_nId = 0;
};

class CIDSelection : public QDialog {
  Q_OBJECT

 public:
  CIDSelection(uint32_t titleId, QWidget* parent, bool withIdZero);

  bool WithIdZero() const { return m_bWithIdZero; }
  CSingleID* Cell(int id) const { return m_Cells[static_cast<std::size_t>(id)]; }
  bool Offered(int id) const { return id >= 0 && id < kNodeCount && (id > 0 || m_bWithIdZero); }

  // A selection array to the cells (non-zero = selected) and back (1 or 0);
  // a cell that is not offered is neither loaded nor written back.
  void LoadStates(const uint32_t (&ids)[kNodeCount]);
  void StoreStates(uint32_t (&ids)[kNodeCount]) const;

  void OnSetAll();
  void OnClearAll();
  void OnInvert();
  void OnHex();
  QPushButton* HexButton() const { return m_Hex; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetHexCaption();

  bool m_bWithIdZero;
  std::array<CSingleID*, kNodeCount> m_Cells{};
  QPushButton* m_Hex = nullptr;
};

}  // namespace vx::ui
