// The fingerprint file: golden texts, round trips, write errors and hostile
// files.
#include <random>

#include "fingerprint/fingerprint_file.h"
#include "fingerprint/fingerprint_parse.h"
#include "engine/fingerprint/fingerprint_test_support.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "support/special_files.h"

using namespace fptest;

namespace {

// Drives CFingerPrint through its file format: rows from a simulated ring, or records encoded by
// hand, are written to or read from a temporary folder and compared as bytes, rows and header
// values. The record tests pin the encoding first, and the file tests build on it. Two rules
// recur: a load or save that fails leaves the fingerprint in memory as it was, and a readable file
// loads even when it holds no usable record. The fixture sets the bit rate that the golden text
// names and installs a recording host, so a message box becomes a checkable call.
constexpr std::time_t kCreated = 1700000000;  // 2023-11-14, 23:13 in Zurich
constexpr std::time_t kSaved = 1700003600;    // 2023-11-15, 00:13

// Both halves carry the same three rows, once as readable CSV and once as records of 28
// characters. The last record has no line end, and the comparison is byte for byte, so each CR LF
// counts.
const std::string kRingFile =
    " Finger Print - VELMORANTIX ;5.2\r\n"
    " Date:;2023-11-15, 00:13\r\n"
    " Meas. Location:;Hall 3\r\n"
    " Description:;\"Line A\";\r\n"
    " Tolerance:;100;ns\r\n"
    " Time precision:;50;ns\r\n"
    " Bit rate:;2.5 MBit/s\r\n"
    " Finger Print Map (CSV):\r\n"
    "3;5;3000;3050;3100\r\n"
    "5;9;4000;4000;4000\r\n"
    "9;3;2000;2050;2100\r\n"
    "Finger Print (Binary):\r\n"
    "\r\n # 30508;;00000:>;00000<1<00000"
    "50900:?000000:?000000:?00000"
    "90300=70000020800000" "43800000";

class FingerPrintFile : public ::testing::Test {
 protected:
  // Index 2 is what puts "2.5 MBit/s" into the golden text and into the descriptions of new
  // fingerprints. The parameters are shared, so they are set under their mutex.
  void SetUp() override {
    std::lock_guard lock(ParamsMutex());
    g_Parameters.BitRateIndex = 2;
    vx::SetHost(&host_);
  }
  // The host must be taken out here, because host_ is a member and is destroyed right after this
  // call.
  void TearDown() override { vx::SetHost(nullptr); }

  // Texts of the recorded message boxes. An empty result is how a test proves that a failure
  // stayed quiet.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& c : host_.CallsOf(vx::HostCall::Kind::Message)) texts.push_back(c.text);
    return texts;
  }

  vx::RecordingHost host_;
  TempDir dir_;
};

// Compares position by position, so the listing order has to match too. The size check comes first
// because it keeps b[i] within range.
bool SameRows(const std::vector<S_FINGERPRINT>& a, const std::vector<S_FINGERPRINT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Sid != b[i].Sid || a[i].Did != b[i].Did || a[i].MinNs != b[i].MinNs ||
        a[i].AvgNs != b[i].AvgNs || a[i].MaxNs != b[i].MaxNs)
      return false;
  return true;
}

}  // namespace

TEST(FingerPrintRecord, GoldenRecordAndItsFields) {
  // Each character is '0' plus one nibble, lowest nibble first. 3000 is 0xBB8, so it is written as
  // 8, then ';' twice for the two Bs, then five zeros. SID and DID take two characters each and
  // the three times eight each, 28 in all.
  EXPECT_EQ(vx::EncodeFingerPrintRecord({3, 5, 3000, 3050, 3100}), "30508;;00000:>;00000<1<00000");
  std::string value;
  vx::EncodeFingerPrintValue(0xFEDCBA98u, value);
  // The value runs through the nibbles 8 to F, so the text shows both the order and the characters
  // used above 9.
  EXPECT_EQ(value, "89:;<=>?");
  EXPECT_EQ(vx::DecodeFingerPrintValue(value), 0xFEDCBA98u);

  const auto r = vx::DecodeFingerPrintRecord("30508;;00000:>;00000<1<00000");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Sid, 3);
  EXPECT_EQ(r->Did, 5);
  EXPECT_EQ(r->MinNs, 3000u);
  EXPECT_EQ(r->AvgNs, 3050u);
  EXPECT_EQ(r->MaxNs, 3100u);
  EXPECT_FALSE(vx::DecodeFingerPrintRecord("30508;;00000:>;00000<1<0000"));  // 27 characters

  // Only low nibbles count: any byte gives a SID and DID within 0..255.
  const auto high = vx::DecodeFingerPrintRecord(std::string("\xff\xff\x80\x9f", 4) + std::string(24, '1'));
  ASSERT_TRUE(high);
  EXPECT_EQ(high->Sid, 255);
  // The low nibbles of 0x80 and 0x9f are 0 and F. With the lowest first they make 0xF0.
  EXPECT_EQ(high->Did, 0xF0);
  EXPECT_EQ(high->MinNs, 0x11111111u);
}

TEST(FingerPrintRecord, HeaderValues) {
  // The second argument is the index at which the value is looked for: 7 skips " Date:;". The line
  // end is not part of the value.
  EXPECT_EQ(vx::CopyFingerPrintField(" Date:;2023-11-15, 00:13\r\n", 7), "2023-11-15, 00:13");
  // Index 11 is the ';' before the number, yet the value comes back without it. The next ';' ends
  // the value, so the unit is left out.
  EXPECT_EQ(vx::CopyFingerPrintField(" Tolerance:;250;ns", 11), "250");
  EXPECT_EQ(vx::CopyFingerPrintField(" Date:", 7), "");  // start beyond the line
  // The explicit length covers the key and three value bytes. The leading non-ASCII byte is
  // skipped, while the same byte after the 't' is kept.
  EXPECT_EQ(vx::CopyFingerPrintField(std::string(" Bit rate:;\xe9t\xe9", 14), 11), "t\xe9");
  // A field is cut at 800 characters, however long its line is.
  EXPECT_EQ(vx::CopyFingerPrintField(" Bit rate:;" + std::string(5000, 'a'), 11).size(), 800u);
  // Leading blanks are skipped and the number ends at the first other character. Text without
  // digits gives 0, and a number too large for 32 bits is held at the maximum.
  EXPECT_EQ(vx::FingerPrintDecimal(" -42x"), -42);
  EXPECT_EQ(vx::FingerPrintDecimal("ns"), 0);
  EXPECT_EQ(vx::FingerPrintDecimal("99999999999999"), INT32_MAX);
  // The closing quote may be missing, which happens when the field was cut at a ';' or at the
  // length limit. Blanks just inside the quotes go, those between words stay.
  EXPECT_EQ(vx::TidyFingerPrintDescription("\"Line A"), "Line A");
  EXPECT_EQ(vx::TidyFingerPrintDescription("\""), "");
  EXPECT_EQ(vx::TidyFingerPrintDescription("\" two words \""), "two words");
}

TEST_F(FingerPrintFile, GoldenFileOfThreePairs) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  const std::string path = dir_.File("ring.csv");
  // The save time is an hour after the creation time and falls on the next day, so a mix-up of the
  // two dates would show in the file or in the info below.
  ASSERT_TRUE(fp->WriteFile(path, "Line A", "Hall 3", kSaved));
  EXPECT_EQ(ReadText(path), kRingFile);
  EXPECT_TRUE(Boxes().empty());

  // The description is updated; the creation date stays.
  const S_FINGERPR_INFO info = fp->GetCurrentInfo();
  EXPECT_EQ(info.Date, "2023-11-14, 23:13");
  EXPECT_EQ(info.Description, "Line A");
  EXPECT_EQ(info.Location, "Hall 3");
  EXPECT_EQ(info.BitRate, "2.5 MBit/s");
}

TEST_F(FingerPrintFile, FivePairsMakeTwoRecordLines) {
  const std::vector<S_FINGERPRINT> rows = {
      {1, 2, 50, 50, 50}, {1, 3, 50, 50, 50}, {2, 3, 50, 50, 50}, {3, 4, 50, 50, 50}, {4, 1, 50, 50, 50}};
  const std::string body = vx::FormatFingerPrintBody(rows);
  // 24 is the length of the heading with its line end, so the text left begins with the first
  // record line's own "\r\n # ".
  const std::string records = body.substr(body.find("Finger Print (Binary):\r\n") + 24);
  // A line holds four records. Five rows need two prefixes of 5 characters and five records of 28,
  // 150 in all; the second prefix starts at 5 + 4 * 28 = 117.
  ASSERT_EQ(records.size(), 2 * 5 + 5 * 28u);
  EXPECT_EQ(records.substr(0, 5), "\r\n # ");
  EXPECT_EQ(records.substr(5 + 4 * 28, 5), "\r\n # ");
  EXPECT_EQ(records.substr(10 + 4 * 28), vx::EncodeFingerPrintRecord(rows[4]));  // no line end
}

TEST_F(FingerPrintFile, WrittenThenLoadedListsTheSameValues) {
  auto created = NewEngine();
  CreateRing(*created, kCreated);
  const std::string path = dir_.File("ring.csv");
  ASSERT_TRUE(created->WriteFile(path, "Line A; B", "Hall 3", kSaved));

  auto loaded = NewEngine();
  ASSERT_TRUE(loaded->LoadCurrent(path));
  // The rows can match exactly because the ring's times are multiples of 50 ns, which loading
  // leaves unchanged.
  EXPECT_TRUE(SameRows(List(*loaded), List(*created)));
  const S_FINGERPR_INFO info = loaded->GetCurrentInfo();
  EXPECT_EQ(info.Date, "2023-11-15, 00:13");  // the date of the file
  EXPECT_EQ(info.Description, "Line A");      // cut at the ';'
  EXPECT_EQ(info.Location, "Hall 3");
  EXPECT_EQ(info.ToleranceNs, 100);
  EXPECT_EQ(info.PrecisionNs, 50);
  EXPECT_EQ(info.BitRate, "2.5 MBit/s");

  // As reference it compares equal to itself.
  ASSERT_TRUE(created->LoadReference(path));
  std::vector<S_FINGERPR_RESULT> result;
  created->Compare(result);
  ASSERT_EQ(result.size(), 3u);
  for (const auto& r : result) EXPECT_EQ(r.State, FP_WITHIN_TOLERANCE);
}

TEST_F(FingerPrintFile, LoadedCurrentValuesFallToWhole50Ns) {
  const std::string path = dir_.File("edited.csv");
  // The file has no CSV map, so the rows must come from the binary records.
  WriteText(path, "Finger Print (Binary):\r\n\r\n # " + vx::EncodeFingerPrintRecord({3, 5, 2999, 3049, 3149}));
  auto fp = NewEngine();
  ASSERT_TRUE(fp->LoadCurrent(path));
  const auto rows = List(*fp);
  ASSERT_EQ(rows.size(), 1u);
  // Each time is divided by 50 without remainder and multiplied again: 2999 gives 59 ticks, so
  // 2950, and 3149 gives 62 ticks, so 3100.
  EXPECT_EQ(rows[0].MinNs, 2950);
  EXPECT_EQ(rows[0].AvgNs, 3000);
  EXPECT_EQ(rows[0].MaxNs, 3100);
  EXPECT_EQ(fp->GetCurrentInfo().Description, "---");  // no key lines: cleared description
}

TEST_F(FingerPrintFile, EachSaveWritesItsOwnDate) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  ASSERT_TRUE(fp->WriteFile(dir_.File("a.csv"), "", "", kSaved));
  // A second save of the same engine must format its own time. Neither save may touch the creation
  // date, which the last check reads.
  ASSERT_TRUE(fp->WriteFile(dir_.File("b.csv"), "", "", kSaved + 60));
  EXPECT_NE(ReadText(dir_.File("a.csv")).find(" Date:;2023-11-15, 00:13\r\n"), std::string::npos);
  EXPECT_NE(ReadText(dir_.File("b.csv")).find(" Date:;2023-11-15, 00:14\r\n"), std::string::npos);
  EXPECT_EQ(fp->GetCurrentInfo().Date, "2023-11-14, 23:13");
}

TEST_F(FingerPrintFile, LongDescriptionIsWrittenWhole) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  const std::string description(5000, 'd');
  const std::string location(3000, 'l');
  ASSERT_TRUE(fp->WriteFile(dir_.File("long.csv"), description, location, kSaved));
  const std::string text = ReadText(dir_.File("long.csv"));
  EXPECT_NE(text.find(" Description:;\"" + description + "\";\r\n Tolerance:"), std::string::npos);
  EXPECT_NE(text.find(" Meas. Location:;" + location + "\r\n"), std::string::npos);

  auto loaded = NewEngine();
  ASSERT_TRUE(loaded->LoadCurrent(dir_.File("long.csv")));
  // The opening quote uses one of the 800 characters and is removed afterwards, so 799 remain. The
  // location has no quotes and keeps all 800.
  EXPECT_EQ(loaded->GetCurrentInfo().Description, std::string(800 - 1, 'd'));  // 800 with its quote
  EXPECT_EQ(loaded->GetCurrentInfo().Location, std::string(800, 'l'));
  // The parts of the long lines beyond the limit must not disturb the record lines that follow.
  EXPECT_EQ(List(*loaded).size(), 3u);
}

TEST_F(FingerPrintFile, SavingWithoutDataSucceedsAndCreatesNoFile) {
  auto fp = NewEngine();
  // Having nothing to save counts as success. The given description is not taken over either, as
  // the last check shows.
  EXPECT_TRUE(fp->WriteFile(dir_.File("none.csv"), "d", "l", kSaved));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("none.csv")));
  EXPECT_EQ(fp->GetCurrentInfo().Description, "---");
}

TEST_F(FingerPrintFile, FileThatCannotBeCreatedFailsQuietly) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  // The parent folder does not exist, so the open itself fails. That is told by the return value
  // alone, unlike an error while writing, which also raises a box.
  EXPECT_FALSE(fp->WriteFile(dir_.File("no/such/folder.csv"), "d", "l", kSaved));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(fp->GetCurrentInfo().Description, "---");  // nothing changed
}

TEST_F(FingerPrintFile, WriteErrorsAreReportedAndFail) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  // Starts as true so that a call that throws before assigning still fails the check below.
  bool result = true;
  {
    // The inner block ends the limit before the results are checked.
    vx::test::FileSizeLimit full(16);  // a disk that is full after 16 bytes
    EXPECT_NO_THROW(result = fp->WriteFile(dir_.File("full.csv"), "d", "l", kSaved));
  }
  EXPECT_FALSE(result);
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "ERROR: FingerPrint file write");
  // The header box may or may not appear, depending on when the limit is met, but the file box has
  // to come last.
  for (const auto& b : boxes)
    EXPECT_TRUE(b == "ERROR: Writing FingerPrint header" || b == "ERROR: FingerPrint file write") << b;
  EXPECT_LE(boxes.size(), 2u);  // one box per kind, not one per line
  EXPECT_EQ(host_.CallsOf(vx::HostCall::Kind::Message).back().caption, "VELMORANTIX");
}

TEST_F(FingerPrintFile, MissingFileLeavesTheFingerprintAsItWas) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  EXPECT_FALSE(fp->LoadCurrent(dir_.File("missing.csv")));
  EXPECT_FALSE(fp->LoadReference(dir_.File("missing.csv")));
  EXPECT_EQ(List(*fp).size(), 3u);
  // Three folds do not complete a creation, so it is still running, and a failed load must not end
  // it.
  EXPECT_TRUE(fp->IsCreating());
}

TEST_F(FingerPrintFile, AReadErrorPrintsNothing) {
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  // A folder opens for reading on this system, and every read of it fails.
  testing::internal::CaptureStdout();
  // The result is kept and checked after the capture ends, because a failed check prints to the
  // same stdout.
  const bool loaded = fp->LoadCurrent(dir_.File(""));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(out.find("Could not read"), std::string::npos) << out;
  EXPECT_EQ(List(*fp).size(), 3u);
}

TEST_F(FingerPrintFile, LoadingAsCurrentEndsAWaitingCreation) {
  WriteText(dir_.File("one.csv"), " # " + vx::EncodeFingerPrintRecord({3, 5, 3000, 3000, 3000}));
  auto fp = NewEngine();
  fp->StartCreation(kCreated);  // no run yet
  ASSERT_TRUE(fp->LoadCurrent(dir_.File("one.csv")));
  EXPECT_FALSE(fp->IsCreating());
  // A later run's words do not mix into the loaded fingerprint.
  const S_RAW_ELEMENT ring[] = {First(3, 0), Itt(5, 40), Itt(9, 100), Itt(3, 180), First(3, 180)};
  EXPECT_FALSE(fp->ProcessElements(ring));
  // Had the run been taken in, (5,9) would appear as a second row. The average alone would not
  // show it, since the run also gives (3,5) 60 ticks, or 3000 ns.
  ASSERT_EQ(List(*fp).size(), 1u);
  EXPECT_EQ(List(*fp)[0].AvgNs, 3000);
}

TEST_F(FingerPrintFile, HostileFilesLoadWithoutHarm) {
  const std::string rec = vx::EncodeFingerPrintRecord({3, 5, 3000, 3000, 3000});
  // The DIDs differ, so each record that is read adds a row of its own.
  std::string manyRecords = " # ";  // 40 records on one line without any line end
  for (int i = 0; i < 40; ++i) manyRecords += vx::EncodeFingerPrintRecord({1, i + 2, 50, 50, 50});
  std::string garbage;
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 100000; ++i) garbage.push_back(static_cast<char>(rng() & 0xFF));

  struct Case {
    const char* name;
    std::string text;
    std::size_t rows;
  };
  // The prefix and 36 records take 1,011 characters, and a 37th would end at 1,039. The expected
  // 36 therefore means that the piece read from the long line ends between the two and the rest
  // adds no row.
  const Case cases[] = {
      {"empty", "", 0},
      {"cut record", " # " + rec.substr(0, 27), 0},
      {"cut record before its line end", " # " + rec.substr(0, 27) + "\r\n", 0},
      {"whole record and a cut one", " # " + rec + rec.substr(0, 20) + "\r\n", 1},
      {"key-only last line", rec + "\r\n # " + rec + "\r\n Date:", 1},
      {"no line ends, longer than a piece", manyRecords, 36},
      {"huge line before a record line", std::string(1 << 20, 'x') + "\r\n # " + rec, 1},
      {"huge key line", " Description:;" + std::string(1 << 16, 'a') + "\r\n # " + rec, 1},
      {"lone CRs and NULs", std::string("\r\r\0\0 #\0", 7) + "\r\n # " + rec, 1},
      {"random bytes", garbage, 0},  // rows: whatever the bytes give
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("hostile.csv");
    WriteText(path, c.text);
    auto fp = NewEngine();
    // A readable file loads with true even when it is empty or yields no rows. Loading it on both
    // sides lets Compare run over whatever was read.
    ASSERT_TRUE(fp->LoadCurrent(path));
    ASSERT_TRUE(fp->LoadReference(path));
    std::vector<S_FINGERPR_RESULT> result;
    fp->Compare(result);
    if (std::string_view(c.name) != "random bytes") {
      EXPECT_EQ(List(*fp).size(), c.rows);
    }
  }
}

TEST_F(FingerPrintFile, KeyOnlyLinesGiveEmptyValues) {
  const std::string path = dir_.File("keys.csv");
  // The lines cover a key without ';', one with nothing after it, an empty pair of quotes and a
  // key at the very end of the file.
  WriteText(path, " Meas. Location:\r\n Bit rate:;\r\n Description:;\"\";\r\n Date:");
  auto fp = NewEngine();
  ASSERT_TRUE(fp->LoadReference(path));
  const S_FINGERPR_INFO info = fp->GetReferenceInfo();
  // A key that is present replaces the cleared "---" with an empty text. The tolerance line is
  // absent, so its value is 0.
  EXPECT_EQ(info.Location, "");
  EXPECT_EQ(info.BitRate, "");
  EXPECT_EQ(info.Description, "");
  EXPECT_EQ(info.Date, "");
  EXPECT_EQ(info.ToleranceNs, 0);
}

TEST_F(FingerPrintFile, AFileThatIsNoFileIsRefusedAtOnce) {
  const std::string fifo = dir_.File("fifo.csv");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  // Opening a FIFO normally blocks until the other end is opened, so the engine has to refuse it
  // without such an open.
  vx::test::HangGuard guard;
  auto fp = NewEngine();
  CreateRing(*fp, kCreated);
  EXPECT_FALSE(fp->LoadCurrent(fifo));
  EXPECT_FALSE(fp->LoadReference(fifo));
  EXPECT_FALSE(fp->WriteFile(fifo, "d", "l", kSaved));
  EXPECT_EQ(List(*fp).size(), 3u);  // the fingerprint stays as it was
  // A refused save must also leave the FIFO in place and not put a regular file there.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
