/*
 * Checks how a captured packet becomes dump lines of address, data and text, and how the detail
 * dialog shows, switches and prints them. Small builders make the packet: letters as data, an
 * element with separate packet and captured lengths, and a slot joining both. The dump tests call
 * PacDumpLines directly and pass the number mode in. The dialog takes its mode from g_Parameters,
 * so those tests set the parameters before building it, and their fixture puts the old values
 * back. Printing goes to a PDF file, which outside tools turn back into text and pixels.
 */
#include "monitors/protocol_monitor/pac_detail_dialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ui/monitors/protocol_monitor/ape_test_support.h"

namespace vx::ui {
namespace {

// The alphabet repeats after 26 bytes, so the value at an offset can be worked out: byte 496 is
// 'C', as 496 % 26 = 2.
std::vector<uint8_t> Letters(std::size_t n) {
  std::vector<uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>('A' + i % 26);
  return d;
}

// Length is the packet's size, stored the number of bytes captured; tests set them apart to get
// missing bytes. The time is a count of seconds times 20,000,000 ticks, which needs the 64-bit
// constants.
S_APE_ELEMENT Pac(uint16_t length, uint16_t stored) {
  S_APE_ELEMENT e = test::Element(APE_TYPE_PAC, 10, 0x2c, 1609459200ull * 20'000'000ull);
  e.Length = length;
  e.Stored = stored;
  return e;
}

// The copy is limited to the smaller of both sizes, so long data cannot run past the slot's
// buffer.
ApeSlotCopy Slot(const S_APE_ELEMENT& e, const std::vector<uint8_t>& data) {
  ApeSlotCopy s;
  s.element = e;
  std::copy_n(data.begin(), std::min(data.size(), s.data.size()), s.data.begin());
  return s;
}

TEST(PacDump, TwentyLettersInHexAndDecimal) {
  const std::vector<uint8_t> d = Letters(20);
  const auto hex = PacDumpLines(Pac(20, 20), d, true);
  ASSERT_EQ(hex.size(), 2u);
  EXPECT_EQ(hex[0].address, "000: ");
  // A space follows each byte, and two more follow the eighth to split the line into halves. The
  // text column has a gap at the same place.
  EXPECT_EQ(hex[0].data, "41 42 43 44 45 46 47 48   49 4a 4b 4c 4d 4e 4f 50 ");
  EXPECT_EQ(hex[0].text, "ABCDEFGH  IJKLMNOP");
  EXPECT_EQ(hex[1].address, "010: ");
  EXPECT_EQ(hex[1].data, "51 52 53 54 ");
  EXPECT_EQ(hex[1].text, "QRST");
  const auto dec = PacDumpLines(Pac(20, 20), d, false);
  EXPECT_EQ(dec[0].data.substr(0, 12), "065 066 067 ");
  // The address follows the number mode too: 16 is written 010 in hex and 016 in decimal.
  EXPECT_EQ(dec[1].address, "016: ");
}

TEST(PacDump, LineCountsAtTheEdges) {
  const std::vector<uint8_t> d = Letters(40);
  // An empty packet gives no line at all, 16 bytes fill one line without starting a second, and
  // the 17th byte opens a new one.
  EXPECT_TRUE(PacDumpLines(Pac(0, 0), d, true).empty());
  EXPECT_EQ(PacDumpLines(Pac(16, 16), d, true).size(), 1u);
  const auto seventeen = PacDumpLines(Pac(17, 17), d, true);
  ASSERT_EQ(seventeen.size(), 2u);
  EXPECT_EQ(seventeen[1].data, "51 ");
}

TEST(PacDump, BytesAreTestedUnsignedAndMissingOnesPrintAsDots) {
  const std::vector<uint8_t> d = {0x0a, 0x41, 0xff, 0xe9, 0x80, 0x7f, 0x20, 0x7e};
  const auto lines = PacDumpLines(Pac(12, 8), d, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].data, "0a 41 ff e9 80 7f 20 7e   ?? ?? ?? ?? ");
  // Bytes 0x20 to 0x7e print as they are, here the blank and the tilde. 0x7f and the bytes from
  // 0x80 up become dots, which would go wrong if they were compared as signed values.
  EXPECT_EQ(lines[0].text, ".A.... ~  ....");
  // Nothing captured at all: every byte missing.
  const auto none = PacDumpLines(Pac(3, 0), d, false);
  EXPECT_EQ(none[0].data, "??? ??? ??? ");
  EXPECT_EQ(none[0].text, "...");
}

TEST(PacDump, ALongPacketFillsThirtyTwoLines) {
  const std::vector<uint8_t> d = Letters(508);
  const auto lines = PacDumpLines(Pac(508, 500), d, true);
  // 508 bytes are 31 full lines of 16 and a last one of 12.
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[31].address, "1f0: ");
  // Bytes 496 to 507: four captured, eight missing.
  EXPECT_EQ(lines[31].data, "43 44 45 46 ?? ?? ?? ??   ?? ?? ?? ?? ");
  EXPECT_EQ(lines[31].text, "CDEF....  ....");
  EXPECT_EQ(PacDumpLines(Pac(508, 508), d, false)[31].address, "496: ");
  // A stored count beyond the data at hand never reads past it.
  EXPECT_EQ(PacDumpLines(Pac(20, 20), std::vector<uint8_t>(4, 0x31), true)[0].text, "1111....  ........");
}

class PacDetailTest : public test::ApeParamsFixture {};

TEST_F(PacDetailTest, TheDialogShowsTheHeaderAndSwitchesTheMode) {
  g_Parameters.PacDetailHex = 1;
  g_Parameters.NodeIdDisplayMode = 1;
  CPACDetail dlg(Slot(Pac(20, 20), Letters(20)), 7);
  EXPECT_EQ(dlg.HeaderText(0), "0x0a");
  EXPECT_EQ(dlg.HeaderText(1), "0x2c");
  EXPECT_EQ(dlg.HeaderText(2), "20");
  // The element's time is midnight UTC, and the dialog shows it one hour ahead.
  EXPECT_EQ(dlg.HeaderText(3), "2021-01-01T01:00:00.000,000.0");
  // The button names the mode a click leads to, not the current one.
  EXPECT_EQ(dlg.ModeButton()->text(), "Decimal");
  ASSERT_EQ(dlg.View()->LineCount(), 2);
  EXPECT_EQ(dlg.View()->Cell(1, 0), "010: ");
  QTest::mouseClick(dlg.ModeButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg.HexMode());
  EXPECT_EQ(dlg.ModeButton()->text(), "Hex-decimal");
  EXPECT_EQ(dlg.View()->Cell(1, 0), "016: ");
  EXPECT_EQ(dlg.View()->Cell(0, 2), "ABCDEFGH  IJKLMNOP");
  EXPECT_GE(dlg.minimumWidth(), 500);
  EXPECT_GE(dlg.minimumHeight(), 300);
  // Asks for less than the minimum size, which Qt does not grant.
  dlg.resize(300, 200);
  EXPECT_GE(dlg.width(), 500);
}

// The print of a long packet goes into a PDF file, which a renderer turns
// into a page that shows the dump.
TEST_F(PacDetailTest, ThePrintIsAPdfPageShowingTheDump) {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  // Without both tools the result cannot be read back, so the test is skipped and not failed.
  if (pdftoppm.isEmpty() || pdftotext.isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  g_Parameters.PacDetailHex = 1;
  CPACDetail dlg(Slot(Pac(508, 500), Letters(508)), 17);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath("detail.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(dlg.PrintTo(printer));
  EXPECT_EQ(printer.docName(), "VELMORANTIX PAC Detail");

  QProcess text;
  text.start(pdftotext, {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(60000));
  const QString page = QString::fromUtf8(text.readAllStandardOutput());
  // Runs of blanks are folded into one, so the checks do not depend on column widths or on the gap
  // between the halves.
  const QString words = page.simplified();
  EXPECT_TRUE(words.contains("Datapacket detailview")) << words.toStdString();
  EXPECT_TRUE(words.contains("Element number: 17"));
  EXPECT_TRUE(words.contains("Sender: 10"));
  EXPECT_TRUE(words.contains("000: 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 ABCDEFGH IJKLMNOP"));
  EXPECT_TRUE(words.contains("1f0: 43 44 45 46 ?? ?? ?? ?? ?? ?? ?? ?? CDEF.... ...."));
  // pdftotext ends a page with a form feed, so their count is the page count.
  EXPECT_EQ(page.count(QLatin1Char('\f')), 1) << "one page";

  QProcess render;
  // A low resolution is enough to find ink, and -singlefile keeps the page number out of the name
  // page.png.
  render.start(pdftoppm, {"-r", "40", "-png", "-singlefile", pdf, dir.filePath("page")});
  ASSERT_TRUE(render.waitForFinished(60000));
  const QImage image(dir.filePath("page.png"));
  ASSERT_FALSE(image.isNull());
  // Ink in the band of the dump: the upper half of the page holds dark pixels.
  int dark = 0;
  for (int y = 0; y < image.height() / 2; ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 500);
  // With this variable set to a path, the rendered page is kept for a look. QFile::copy does not
  // replace a file that is already there.
  if (qEnvironmentVariableIsSet("VX_KEEP_PRINT")) QFile::copy(dir.filePath("page.png"), qEnvironmentVariable("VX_KEEP_PRINT"));
}

TEST_F(PacDetailTest, APrinterThatCannotBeginIsTold) {
  CPACDetail dlg(Slot(Pac(4, 4), Letters(4)), 1);
  QSignalSpy told(&dlg, &CPACDetail::informed);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName("/no/such/folder/detail.pdf");
  // The folder does not exist, so printing cannot start. The caller gets false and the user one
  // message.
  EXPECT_FALSE(dlg.PrintTo(printer));
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0].at(0).toString(), "Printer wouldn't initalize");
}

}  // namespace
}  // namespace vx::ui
