// Sampling the element stream, folding per rotation, progress and creation.
#include <thread>

#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "engine/fingerprint/fingerprint_test_support.h"
#include "fingerprint/fingerprint_feed.h"

using namespace fptest;

namespace {

// Feeds hand-made element words to CFingerPrint and checks the rows, progress and state that
// result. A sample for the pair (SID, DID) is the time from the ITT to DID until the following
// ITT, at 50 ns a tick. A first-node marker starts the chain, and each later marker folds the
// finished rotation into the listed values. The sampling tests feed an engine of their own, while
// the feed tests send driver blocks or threads to the shared engine, which the fixture deletes
// before and after each test. HasRow judges by the first row with the pair and is false when there
// is none.
bool HasRow(const std::vector<S_FINGERPRINT>& rows, int sid, int did, int minNs, int avgNs, int maxNs) {
  for (const auto& r : rows)
    if (r.Sid == sid && r.Did == did) return r.MinNs == minNs && r.AvgNs == avgNs && r.MaxNs == maxNs;
  return false;
}

}  // namespace

TEST(FingerPrintSampling, RingExampleFoldsOnePairPerHopAndDropsSidZero) {
  auto fp = NewEngine();
  fp->StartCreation();
  // ITT(5) at 40 to ITT(9) at 100 gives (3,5) 60 ticks, or 3000 ns, and the next hop gives (5,9)
  // 80 ticks. The first 40 ticks have no known sender yet, land under SID 0 and are not listed.
  Feed(*fp, {First(3, 0), Itt(5, 40), Itt(9, 100), Itt(3, 180), First(3, 180)});
  EXPECT_EQ(fp->GetProgress(), 0);  // one rotation of 500 rounds down
  auto rows = List(*fp);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(HasRow(rows, 3, 5, 3000, 3000, 3000));
  EXPECT_TRUE(HasRow(rows, 5, 9, 4000, 4000, 4000));

  // ITT(5) at 220 gives (9,3) 40 ticks; the next rotation's marker folds it.
  Feed(*fp, {Itt(5, 220), Itt(9, 280), Itt(3, 360), First(3, 360)});
  rows = List(*fp);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(HasRow(rows, 9, 3, 2000, 2000, 2000));
  EXPECT_EQ(rows[0].Sid, 3);  // listing order: SID ascending
  EXPECT_EQ(rows[2].Sid, 9);
}

// Two words are exceptions, as the neighbouring tests show: a time wrap keeps the sample, and so
// does the marker between ITT(3) and ITT(5).
TEST(FingerPrintSampling, AnyWordBetweenTwoIttsCostsThatPairItsSample) {
  auto fp = NewEngine();
  fp->StartCreation();
  Feed(*fp, {First(3, 0), Itt(5, 40), Word(ELEM_PAC_START, 5, 60), Itt(9, 100), Itt(3, 180), First(3, 180)});
  auto rows = List(*fp);
  ASSERT_EQ(rows.size(), 1u);  // (3,5) lost its sample, the chain went on
  EXPECT_TRUE(HasRow(rows, 5, 9, 4000, 4000, 4000));
}

TEST(FingerPrintSampling, SampleSpansATimeWrap) {
  auto fp = NewEngine();
  fp->StartCreation();
  // (3,5) is timed from ITT(5) at 65,500 to ITT(9) at 100 after the wrap.
  Feed(*fp, {First(3, 65400), Itt(5, 65500), Wrap(), Itt(9, 100), Itt(3, 200), First(3, 200)});
  EXPECT_TRUE(HasRow(List(*fp), 3, 5, 136 * 50, 136 * 50, 136 * 50));
}

TEST(FingerPrintSampling, ChainBreakDropsTheRotationUntilTheNextMarker) {
  for (uint8_t breakCode : {ELEM_ITT_TIMEOUT, ELEM_NODE_INTO_NET, ELEM_NODE_OUT_OF_NET}) {
    SCOPED_TRACE(static_cast<int>(breakCode));
    auto fp = NewEngine();
    fp->StartCreation();
    Feed(*fp, {First(3, 0), Itt(5, 40), Itt(9, 100), Word(breakCode, 9, 120), Itt(3, 180), First(3, 180)});
    std::vector<S_FINGERPRINT> rows;
    // By the break, (3,5) already had its 60 ticks, and they must go as well. This check is the
    // telling one, since a single fold would also leave the progress at 0.
    EXPECT_FALSE(fp->GetFingerPrintList(rows));
    EXPECT_EQ(fp->GetProgress(), 0);
    // The marker after the break restarts the chain; the next rotation samples.
    Feed(*fp, {Itt(5, 220), Itt(9, 280), Itt(3, 360), First(3, 360)});
    EXPECT_TRUE(HasRow(List(*fp), 3, 5, 3000, 3000, 3000));
  }
}

TEST(FingerPrintSampling, MinimumAverageMaximumFromSamples) {
  struct Case {
    std::vector<uint64_t> samples;
    int minNs, avgNs, maxNs;
  };
  // The first case averages 63 / 3 = 21 ticks, or 1050 ns. The second has 41 / 2, cut to 20 ticks,
  // so 1000 and not 1025 ns.
  const Case cases[] = {
      {{20, 22, 21}, 1000, 1050, 1100},
      {{20, 21}, 1000, 1000, 1050},  // average truncated in ticks, then multiplied
  };
  for (const auto& c : cases) {
    auto fp = NewEngine();
    fp->StartCreation();
    Stream s(*fp);
    s.Start();
    // The varied value is the middle argument, the time of (3,5). Each rotation ends with its
    // marker, so the last sample is folded too.
    for (uint64_t v : c.samples) s.Rotation(10, v, 10);
    EXPECT_TRUE(HasRow(List(*fp), 3, 5, c.minNs, c.avgNs, c.maxNs));
  }
}

TEST(FingerPrintSampling, ProgressCountsRotationsAndTheCreationEndsAtThe501stFold) {
  auto fp = NewEngine();
  fp->StartCreation();
  fp->ProcessElement(First(3, 0));  // starts the chain, no fold
  auto fold = [&](int n) {
    // Bare markers count as rotations even without an ITT between them, which makes counting cheap
    // here.
    for (int i = 0; i < n; ++i) fp->ProcessElement(First(3, 0));
  };
  fold(250);
  EXPECT_EQ(fp->GetProgress(), 50);
  fold(250);
  EXPECT_EQ(fp->GetProgress(), 100);
  // Full progress is not yet the end: 500 folds show 100 per cent while the creation still runs,
  // and one more fold finishes it.
  EXPECT_TRUE(fp->IsCreating());
  fold(1);
  EXPECT_FALSE(fp->IsCreating());
  fold(99);
  EXPECT_EQ(fp->GetProgress(), 100);
}

TEST(FingerPrintSampling, CancelDiscardsACreationAndDoesNothingWhenIdle) {
  auto fp = NewEngine();
  CreateRing(*fp);
  // The ring leaves the creation running after three folds, so this cancel has something to
  // discard, the rows already folded included.
  fp->CancelCreation();
  EXPECT_FALSE(fp->IsCreating());
  EXPECT_EQ(fp->GetProgress(), 0);
  std::vector<S_FINGERPRINT> rows;
  EXPECT_FALSE(fp->GetFingerPrintList(rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(fp->GetCurrentInfo().Description, "---");

  // A finished creation stays when a cancel comes while idle.
  CreateRing(*fp);
  for (int i = 0; i < 501; ++i) fp->ProcessElement(First(3, 0));
  ASSERT_FALSE(fp->IsCreating());
  fp->CancelCreation();
  EXPECT_EQ(List(*fp).size(), 3u);
  EXPECT_EQ(fp->GetProgress(), 100);
}

TEST(FingerPrintSampling, StartCreationDescribesTheFingerprint) {
  {
    std::lock_guard lock(ParamsMutex());
    g_Parameters.BitRateIndex = 2;
  }
  auto fp = NewEngine();
  const S_FINGERPR_INFO cleared = fp->GetCurrentInfo();
  EXPECT_EQ(cleared.Description, "---");
  EXPECT_EQ(cleared.Date, "");
  EXPECT_EQ(cleared.BitRate, "---");
  EXPECT_EQ(cleared.Location, "---");
  EXPECT_EQ(cleared.ToleranceNs, 0);

  fp->StartCreation(1700000000);  // 2023-11-14 22:13:20 UTC
  const S_FINGERPR_INFO info = fp->GetCurrentInfo();
  EXPECT_EQ(info.Date, "2023-11-14, 23:13");
  EXPECT_EQ(info.BitRate, "2.5 MBit/s");
  EXPECT_EQ(info.ToleranceNs, 100);
  EXPECT_EQ(info.PrecisionNs, 50);
  EXPECT_TRUE(fp->IsCreating());
  // The std::string makes the comparison go by content, not by pointer.
  EXPECT_EQ(vx::FingerPrintBitRateName(9), std::string("19.5 kBit/s"));
  EXPECT_EQ(vx::FingerPrintBitRateName(15), std::string("---"));  // no name beyond index 9
}

TEST(FingerPrintSampling, ListOfAnEngineWithoutDataIsFalseAndUntouched) {
  auto fp = NewEngine();
  std::vector<S_FINGERPRINT> rows{S_FINGERPRINT{1, 2, 3, 4, 5}};
  // On false the caller's old rows stay in place, so the return value must be checked before they
  // are used.
  EXPECT_FALSE(fp->GetFingerPrintList(rows));
  EXPECT_EQ(rows.size(), 1u);
}

// --- the feed of the data fetch thread ----------------------------------------------

namespace {

// Packs each word into 4 bytes and sets Length in bytes. The words must fit into Payload.
S_DRV_DATA_BLOCK BlockOf(std::initializer_list<S_RAW_ELEMENT> words) {
  S_DRV_DATA_BLOCK block;
  std::size_t i = 0;
  for (const auto& w : words) WriteRawElement(&block.Payload[4 * i++], w);
  block.Length = static_cast<uint16_t>(4 * i);
  return block;
}

class FingerPrintFeed : public ::testing::Test {
 protected:
  // The engine is shared by the whole process, so a leftover from another test must go before this
  // one starts.
  void SetUp() override {
    vx::DeleteFingerPrint();
    vx::SetHost(&host_);
  }
  void TearDown() override {
    vx::SetHost(nullptr);
    vx::DeleteFingerPrint();
  }
  vx::RecordingHost host_;
};

}  // namespace

TEST_F(FingerPrintFeed, BlocksReachTheEngineOnlyWhileCreating) {
  const S_DRV_DATA_BLOCK ring =
      BlockOf({First(3, 0), Itt(5, 40), Itt(9, 100), Itt(3, 180), First(3, 180)});
  vx::FeedBlockToFingerPrint(ring);  // creates the engine, which is idle
  CFingerPrint* fp = vx::GetFingerPrint();
  ASSERT_NE(fp, nullptr);
  EXPECT_FALSE(fp->GetProgress());

  fp->StartCreation();
  S_DRV_DATA_BLOCK empty = ring;
  // The payload still holds the ring, so the block has to be judged by its Length alone.
  empty.Length = 0;
  vx::FeedBlockToFingerPrint(empty);
  vx::FeedBlockToFingerPrint(ring);
  EXPECT_EQ(List(*fp).size(), 2u);

  // Only whole words within Length: 14 bytes are the first three words.
  auto rest = BlockOf({Itt(5, 220), Itt(9, 280), Itt(3, 360), First(3, 360)});
  // 14 / 4 is three whole words, and the two bytes left over are ignored.
  rest.Length = 14;
  vx::FeedBlockToFingerPrint(rest);
  EXPECT_EQ(List(*fp).size(), 2u);  // the marker that folds (9,3) was cut off
  // The chain lives on between blocks: this marker folds the (9,3) sample that came with the block
  // before.
  vx::FeedBlockToFingerPrint(BlockOf({First(3, 360)}));
  EXPECT_EQ(List(*fp).size(), 3u);
}

TEST_F(FingerPrintFeed, ProgressNoticesGoThroughTheHost) {
  CFingerPrint* fp = vx::GetFingerPrint();
  ASSERT_NE(fp, nullptr);
  fp->StartCreation();
  const S_DRV_DATA_BLOCK marker = BlockOf({First(3, 0)});
  // The first marker starts the chain and the other 500 fold, five to a percent. That gives the
  // notices 1 to 100, with none for 0.
  for (int i = 0; i < 501; ++i) vx::FeedBlockToFingerPrint(marker);
  const auto notices = host_.CallsOf(vx::HostCall::Kind::Notify);
  ASSERT_EQ(notices.size(), 100u);  // one per percent
  EXPECT_EQ(notices.front().wParam, static_cast<uint32_t>(vx::WindowNotice::FingerprintProgress));
  EXPECT_EQ(notices.front().lParam, 1);
  EXPECT_EQ(notices.back().lParam, 100);
}

TEST_F(FingerPrintFeed, EngineIsCreatedOnceFromManyThreads) {
  std::vector<CFingerPrint*> seen(8, nullptr);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = vx::GetFingerPrint(); });
  }
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_TRUE(vx::FingerPrintExists());
  vx::DeleteFingerPrint();
  // Asking whether the engine exists must not create it, as GetFingerPrint does.
  EXPECT_FALSE(vx::FingerPrintExists());
}

TEST_F(FingerPrintFeed, ListingWhileFeedingSeesWholeFolds) {
  CFingerPrint* fp = vx::GetFingerPrint();
  fp->StartCreation();
  // The feeder is joined when the test body ends, also after a failed ASSERT, and so before
  // TearDown deletes the engine it uses.
  std::jthread feeder([fp] {
    Stream s(*fp);
    s.Start();
    // 400 rotations stay below the 501 folds that end a creation, so the engine keeps sampling
    // throughout. The varying times pull minimum, average and maximum apart.
    for (int i = 0; i < 400; ++i) s.Rotation(40 + i % 3, 60 + i % 5, 80 + i % 7);
  });
  for (int i = 0; i < 200; ++i) {
    for (const auto& r : List(*fp)) {
      // A listing taken halfway through a fold could break this order. The number of rows is not
      // checked, as it depends on how far the feeder has come.
      ASSERT_LE(r.MinNs, r.AvgNs);
      ASSERT_LE(r.AvgNs, r.MaxNs);
    }
  }
}
