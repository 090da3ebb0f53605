// "Extended Settings": the adapter's event activation (ITT always on, ITT of
// the first node, packet data), the CIRCLINK page size, the FPGA access width
// and whether an FBE time-out counts as an error. Online every value can be
// changed while nothing runs; in simulation only the FBE time-out handling.
//
// Keys: Tab, Alt + the underlined letters, Enter = OK, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace vx::ui {

class CEinstellungenErweitert : public QDialog {
  Q_OBJECT

 public:
  // networkType: the settings dialog's current choice (0 ARCNET, 1 CIRCLINK).
  explicit CEinstellungenErweitert(int networkType, QWidget* parent = nullptr);

  int m_nNetworkType;
  int PageSize() const;  // list index, -1 without a selection

  QCheckBox* IttAlwaysOnBox() const { return m_IttAlwaysOn; }
  QCheckBox* IttFirstNodeBox() const { return m_IttFirstNode; }
  QCheckBox* PacDataBox() const { return m_PacData; }
  QCheckBox* Fpga8BitBox() const { return m_Fpga8Bit; }
  QCheckBox* FbeTimeoutBox() const { return m_FbeTimeout; }
  QComboBox* PageSizeList() const { return m_PageSize; }

 private:
  QCheckBox* m_IttAlwaysOn;
  QCheckBox* m_IttFirstNode;
  QCheckBox* m_PacData;
  QCheckBox* m_Fpga8Bit;
  QCheckBox* m_FbeTimeout;
  QComboBox* m_PageSize;
};

// The settings dialog's take-back after OK: online every value (the page
// size only when one is selected), in simulation only the FBE time-out.
void StoreExtendedSettings(const CEinstellungenErweitert& dialog);

}  // namespace vx::ui
