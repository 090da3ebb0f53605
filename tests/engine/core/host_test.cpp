/*
 * Checks the string table's fallbacks and cuts, and the way messages and error boxes reach the
 * main window through the host. The host is a global pointer set by SetHost, so tests that depend
 * on it set it themselves and clear it before a local host goes away.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/host.h"
#include "core/recording_host.h"
#include "core/string_ids.h"
#include "core/string_table.h"

using namespace vx;

TEST(StringTable, LoadResStringCutsAndReportsMissingIds) {
  char buf[64];
  EXPECT_EQ(LoadResString(ids::kRecordFileNotOpened, buf, sizeof buf), 22);
  EXPECT_STREQ(buf, "Record-File not opened");
  // Seven bytes hold six characters and the terminator; the result counts the characters without
  // the terminator.
  char small[7];
  EXPECT_EQ(LoadResString(ids::kRecordFileNotOpened, small, sizeof small), 6);
  EXPECT_STREQ(small, "Record");
  EXPECT_EQ(LoadResString(99999, buf, sizeof buf), 18);
  EXPECT_STREQ(buf, "Missed ResID=99999");
  // The fallback text is cut to size - 1; the result is then 0.
  char tiny[8];
  EXPECT_EQ(LoadResString(99999, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "Missed ");
  EXPECT_EQ(ResString(4242), "Missed ResID=4242");
}

TEST(StringTable, FormatWithNumberTouchesOnlyTheNumber) {
  EXPECT_EQ(FormatWithNumber("Wrong page size detected (node %u)", 17), "Wrong page size detected (node 17)");
  // Only the number conversion and %% are replaced; %s and %n stay as text, so no further
  // arguments are read.
  EXPECT_EQ(FormatWithNumber("%s %n %u%%", 5), "%s %n 5%");
  // The first number conversion takes the value, and a later one stays as it is.
  EXPECT_EQ(FormatWithNumber("code %x / %u", 255), "code ff / %u");
}

TEST(Host, PostToMainDlgKeepsOnePendingMessagePerNumber) {
  // Without auto-consume a post stays pending until DeliverPosts, which is what lets the repeats
  // be held back.
  RecordingHost host(/*autoConsume=*/false);
  SetHost(&host);
  for (int i = 0; i < 10; ++i) PostToMainDlg(WM_ERROR_BOX, ids::kStreamError);
  PostToMainDlg(WM_NETMAP_UPDATE);
  PostToMainDlg(WM_NETMAP_UPDATE);
  EXPECT_EQ(host.CountPosts(WM_ERROR_BOX), 1u);
  EXPECT_EQ(host.CountPosts(WM_NETMAP_UPDATE), 1u);
  host.DeliverPosts();  // the window took them out of its queue
  PostToMainDlg(WM_NETMAP_UPDATE);
  // The count includes delivered posts: one from before the delivery and one after it.
  EXPECT_EQ(host.CountPosts(WM_NETMAP_UPDATE), 2u);
  SetHost(nullptr);
  EXPECT_EQ(PostToMainDlg(WM_NETMAP_UPDATE), 0u);  // no window: nothing is posted
  EXPECT_EQ(host.CountPosts(WM_NETMAP_UPDATE), 2u);
}

TEST(Host, ErrorBoxesAreShownOneAtATime) {
  ErrorBoxGate gate;
  EXPECT_TRUE(gate.TryOpen(3201));
  EXPECT_FALSE(gate.TryOpen(3202));  // dropped while a box is open
  // The refused 3202 must not replace the number of the box that is still open.
  EXPECT_EQ(gate.OpenId(), 3201);
  gate.Close();
  EXPECT_TRUE(gate.TryOpen(3202));
  EXPECT_EQ(ErrorBoxText(WM_ERROR_BOX_PARAM, ids::kWrongPageSize, 42), "Wrong page size detected (node 42)");
  EXPECT_EQ(ErrorBoxText(WM_ERROR_BOX, 31337, 0), "Missed ResID=31337");
}

TEST(Host, WithoutAHostQuestionsAnswerNo) {
  SetHost(nullptr);
  EXPECT_EQ(Host().Ask({"?", "User decision", BoxIcon::Question, kNoOwner}, BoxButtons::YesNo), BoxAnswer::No);
}
