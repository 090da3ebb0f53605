// Comparison of the current fingerprint with a reference.
#include "fingerprint/fingerprint_file.h"
#include "engine/fingerprint/fingerprint_test_support.h"

using namespace fptest;

namespace {

// A file holding only the record section of the rows.
std::string RecordFile(std::initializer_list<S_FINGERPRINT> rows) {
  const std::vector<S_FINGERPRINT> v(rows);
  return vx::FormatFingerPrintBody(v);
}

// Both sides reach the engine through files on disk, so each comparison here also runs the
// formatter and the loader. Members are destroyed in reverse order: fp_ goes before dir_.
class FingerPrintCompare : public ::testing::Test {
 protected:
  // A row reads SID, DID, then minimum, average and maximum in ns. Each call replaces what both
  // sides held before, and an empty list empties its side. A failed ASSERT leaves only this
  // helper, not the calling test.
  void Load(std::initializer_list<S_FINGERPRINT> current, std::initializer_list<S_FINGERPRINT> reference) {
    WriteText(dir_.File("cur.csv"), RecordFile(current));
    WriteText(dir_.File("ref.csv"), RecordFile(reference));
    ASSERT_TRUE(fp_->LoadCurrent(dir_.File("cur.csv")));
    ASSERT_TRUE(fp_->LoadReference(dir_.File("ref.csv")));
  }
  std::vector<S_FINGERPR_RESULT> Compare() {
    // Starts with one stale row, so a Compare that merely appended would break the row counts
    // below.
    std::vector<S_FINGERPR_RESULT> rows{S_FINGERPR_RESULT{}};  // emptied first
    EXPECT_TRUE(fp_->Compare(rows));
    return rows;
  }
  TempDir dir_;
  std::unique_ptr<CFingerPrint> fp_ = NewEngine();
};

}  // namespace

TEST_F(FingerPrintCompare, AveragesAgainstTheAbsoluteTolerance) {
  struct Case {
    // diff is the deviation from the reference in hundredths of a percent, cut toward zero: (800 -
    // 950) / 950 is -15.789 %, giving -1578. It is capped at INT32_MAX. The state follows the
    // distance in ns instead: 100 is within, 101 is outside.
    int32_t current, reference, diff, state;
  };
  const Case cases[] = {
      {1000, 950, 526, FP_WITHIN_TOLERANCE},
      {800, 950, -1578, FP_OUTSIDE_TOLERANCE},
      {1100, 1000, 1000, FP_WITHIN_TOLERANCE},  // the bound is inclusive
      {1000, 1101, -917, FP_OUTSIDE_TOLERANCE},
      {1000, 1000, 0, FP_WITHIN_TOLERANCE},
      // Beyond 2^31 ns the 32-bit fields would turn negative; the difference does not.
      {static_cast<int32_t>(3000000000u), static_cast<int32_t>(2999999950u), 0, FP_WITHIN_TOLERANCE},
      {static_cast<int32_t>(4000000000u), 1000, INT32_MAX, FP_OUTSIDE_TOLERANCE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " vs " << c.reference);
    // The reference range stays at 900 to 1200, so 1000 against 1101 shows that lying inside that
    // range does not make a pair pass.
    Load({{3, 5, c.current, c.current, c.current}}, {{3, 5, 900, c.reference, 1200}});
    const auto rows = Compare();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Diff, c.diff);
    EXPECT_EQ(rows[0].State, c.state);
    EXPECT_EQ(rows[0].AvgNs, c.current);
    EXPECT_EQ(rows[0].RefMinNs, 900);
    EXPECT_EQ(rows[0].RefAvgNs, c.reference);
    EXPECT_EQ(rows[0].RefMaxNs, 1200);
  }
}

TEST_F(FingerPrintCompare, PairsOnOneSideOnlyAndTheOrderOfRows) {
  // Compared rows come sorted by SID, then DID: 3/1, 3/5, 7/8, 9/3. A pair missing on one side
  // gets a Diff of 10000 (100 %) and zeros for that side.
  Load({{9, 3, 2000, 2050, 2100}, {3, 5, 3000, 3050, 3100}, {3, 1, 100, 100, 100}, {3, 0, 50, 50, 50}},
       {{3, 5, 3000, 3050, 3100}, {7, 8, 400, 500, 600}, {3, 0, 50, 50, 50}});
  const auto rows = Compare();
  ASSERT_EQ(rows.size(), 4u);  // DID 0 is never compared
  EXPECT_EQ(rows[0].Sid, 3);
  EXPECT_EQ(rows[0].Did, 1);
  EXPECT_EQ(rows[0].State, FP_NOT_IN_REFERENCE);
  EXPECT_EQ(rows[0].Diff, 10000);
  EXPECT_EQ(rows[0].RefAvgNs, 0);
  EXPECT_EQ(rows[1].Did, 5);
  EXPECT_EQ(rows[1].State, FP_WITHIN_TOLERANCE);
  EXPECT_EQ(rows[2].Sid, 7);
  EXPECT_EQ(rows[2].State, FP_ONLY_IN_REFERENCE);
  EXPECT_EQ(rows[2].Diff, 10000);
  EXPECT_EQ(rows[2].AvgNs, 0);
  EXPECT_EQ(rows[2].RefMinNs, 400);
  EXPECT_EQ(rows[3].Sid, 9);

  // The list does show DID 0, in its own order (DIDs after the SID first).
  const auto list = List(*fp_);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Did, 5);
  EXPECT_EQ(list[1].Did, 0);
  EXPECT_EQ(list[2].Did, 1);
}

TEST_F(FingerPrintCompare, ToleranceFromAFileIsShownButNotUsed) {
  // The averages lie 150 ns apart, which the file's 250 would accept; the outside state therefore
  // proves that another limit applied.
  WriteText(dir_.File("ref.csv"), " Tolerance:;250;ns\r\n" + RecordFile({{3, 5, 1150, 1150, 1150}}));
  WriteText(dir_.File("cur.csv"), RecordFile({{3, 5, 1000, 1000, 1000}}));
  ASSERT_TRUE(fp_->LoadCurrent(dir_.File("cur.csv")));
  ASSERT_TRUE(fp_->LoadReference(dir_.File("ref.csv")));
  EXPECT_EQ(fp_->GetReferenceInfo().ToleranceNs, 250);
  const auto rows = Compare();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].State, FP_OUTSIDE_TOLERANCE);
}

TEST_F(FingerPrintCompare, NothingOnEitherSideGivesNoRows) {
  // With nothing loaded, Compare still returns true.
  EXPECT_TRUE(Compare().empty());
}

TEST_F(FingerPrintCompare, WhichSidesHoldData) {
  EXPECT_FALSE(fp_->HasCurrentData());
  EXPECT_FALSE(fp_->HasReference());
  Load({{3, 5, 1000, 1000, 1000}}, {});  // a reference file without rows
  EXPECT_TRUE(fp_->HasCurrentData());
  EXPECT_FALSE(fp_->HasReference());
  // The current side held a row until now; loading a file without rows drops it.
  Load({}, {{7, 8, 400, 500, 600}});
  EXPECT_FALSE(fp_->HasCurrentData());
  EXPECT_TRUE(fp_->HasReference());
  fp_->ClearReference();
  EXPECT_FALSE(fp_->HasReference());
}
