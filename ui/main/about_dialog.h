// The about box ("Versioninfo"): the versions of the program, the driver, the
// adapter with its FPGA and firmware, the adapter's serial number and access
// modes, this system and the plug-in interface; in its record-file variant the
// same items as the file stored them, and the start and end of the recording.
#pragma once

#include <QDialog>
#include <QMap>

#include "main/about_texts.h"

class QLineEdit;
class QLabel;

namespace vx::ui {

class CStaticLink;

// The web address that the about box's link opens.
inline constexpr char kMakerWebAddress[] = "https://velmorantix.example/";

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // simulationFile: the variant for the record file to replay (g_FileInfo).
  explicit CAboutDlg(QWidget* parent = nullptr, bool simulationFile = false);
  // The same with given values (tests, callers with their own file info).
  CAboutDlg(const AboutValues& values, bool simulationFile, bool usbDevice, QWidget* parent = nullptr);

  // The text of a read-only edit by its control ID (1042 to 1052).
  QString EditText(int controlId) const;
  bool EditShown(int controlId) const;
  CStaticLink* Link() const { return link_; }

 private:
  void Build(const AboutValues& values, bool simulationFile, bool usbDevice);

  QMap<int, QLineEdit*> edits_;
  QMap<int, QLabel*> labels_;
  CStaticLink* link_ = nullptr;
};

}  // namespace vx::ui
