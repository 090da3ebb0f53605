/*
 * Checks how requests from any thread reach the GUI thread and turn into signals, boxes and info
 * windows of a CQtHost. Requests are queued and nothing shows until the GUI thread runs its
 * events, so the tests queue something, call processEvents() and then look. PostToMainDlg() is
 * given no host, so SetHost() has to name one first and drop it before it is destroyed. Ask() is
 * different: it holds its caller until the answer is there, so it is called on a worker while the
 * test thread runs the events.
 */
#include "common/qt_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <future>
#include <thread>

namespace vx::ui {
namespace {

// Only a failing test takes this long; a wait on a future ends as soon as the result is there.
constexpr auto kGenerous = std::chrono::seconds(20);

class QtHostTest : public testing::Test {
 protected:
  void SetUp() override { SetHost(&host_); }
  void TearDown() override {
    // The host is withdrawn first, so that nothing set off by closing the windows is posted to it.
    // The events left over then run while host_ still exists.
    SetHost(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QApplication::processEvents();
  }
  CQtHost host_;
};

// Ends a box as a user would, with OK if it has that button and otherwise with No. The events run
// afterwards let the host take note and put up the next waiting box, which callers rely on.
void CloseBox(QMessageBox* box) {
  ASSERT_NE(box, nullptr);
  box->button(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No)->click();
  QApplication::processEvents();
}

// Posts of one kind merge while the first is still waiting: three posts give two signals, in the
// order in which each kind was first posted.
TEST_F(QtHostTest, TwoRefreshPostsBeforeTheGuiRunsGiveOneRefresh) {
  QSignalSpy spy(&host_, &CQtHost::postArrived);
  PostToMainDlg(WM_INDICATORS_UPDATE);
  PostToMainDlg(WM_INDICATORS_UPDATE);
  PostToMainDlg(WM_SRAM_LOAD_UPDATE);
  QApplication::processEvents();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][0].toUInt(), uint32_t{WM_INDICATORS_UPDATE});
  EXPECT_EQ(spy[1][0].toUInt(), uint32_t{WM_SRAM_LOAD_UPDATE});
  // Once consumed, the next post of that kind is delivered again.
  PostToMainDlg(WM_INDICATORS_UPDATE);
  QApplication::processEvents();
  EXPECT_EQ(spy.count(), 3);
}

TEST_F(QtHostTest, AnUnknownStringIdShowsTheMissedText) {
  PostToMainDlg(WM_ERROR_BOX, 59999);
  QApplication::processEvents();
  QMessageBox* box = host_.ErrorBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Missed ResID=59999");
  EXPECT_EQ(box->windowTitle(), "Error");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  CloseBox(box);
  // -1 means that no error box is open, so the gate lets the next error through.
  EXPECT_EQ(host_.ErrorGate().OpenId(), -1);
}

TEST_F(QtHostTest, AnErrorWithANumberIsFormatted) {
  PostToMainDlg(WM_ERROR_BOX_PARAM, 3263, 17);
  QApplication::processEvents();
  ASSERT_NE(host_.ErrorBox(), nullptr);
  EXPECT_EQ(host_.ErrorBox()->text(), "Wrong page size detected (node 17)");
  CloseBox(host_.ErrorBox());
}

TEST_F(QtHostTest, ASecondErrorWhileABoxIsOpenIsDropped) {
  PostToMainDlg(WM_ERROR_BOX, 3201);
  QApplication::processEvents();
  QMessageBox* first = host_.ErrorBox();
  ASSERT_NE(first, nullptr);
  // Both kinds of error post go through the same gate, so neither replaces the open box nor waits
  // behind it.
  PostToMainDlg(WM_ERROR_BOX, 3203);
  PostToMainDlg(WM_ERROR_BOX_PARAM, 3263, 1);
  QApplication::processEvents();
  EXPECT_EQ(host_.ErrorBox(), first);
  EXPECT_EQ(first->text(), "Simulation file corrupt");
  CloseBox(first);
  EXPECT_EQ(host_.ErrorBox(), nullptr);  // the dropped ones never come back
  // The same number that was dropped above is shown now, so a drop has no lasting effect on it.
  PostToMainDlg(WM_ERROR_BOX, 3203);
  QApplication::processEvents();
  ASSERT_NE(host_.ErrorBox(), nullptr);
  EXPECT_EQ(host_.ErrorBox()->text(), "Write error! Disk full?");
  CloseBox(host_.ErrorBox());
}

TEST_F(QtHostTest, AWorkerCallingShowInfoWhileTheGuiIsBusyDoesNotWait) {
  // The GUI thread is busy (it runs no events) until the worker is done.
  auto done = std::async(std::launch::async, [this] {
    // The token comes back before any window exists. The new text is queued behind the request to
    // show it, so it can't arrive too early.
    const InfoToken token = host_.ShowInfo(kMainWindow, "Please wait....");
    host_.SetInfoText(token, "Reorganizing record file...");
    return token;
  });
  // The GUI thread runs no events here, so a ShowInfo() that waited for it would run into the time
  // limit.
  ASSERT_EQ(done.wait_for(kGenerous), std::future_status::ready);
  const InfoToken token = done.get();
  EXPECT_NE(token, 0u);
  EXPECT_EQ(host_.InfoWindow(token), nullptr);  // queued, not shown yet
  QApplication::processEvents();
  QWidget* info = host_.InfoWindow(token);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  bool shown = false;
  for (const QLabel* label : info->findChildren<QLabel*>()) shown |= label->text() == "Reorganizing record file...";
  EXPECT_TRUE(shown);
  // The pointer turns null if the window is deleted, so the check below accepts both a deleted and
  // a merely hidden window without touching freed memory.
  const QPointer<QWidget> shownInfo(info);
  host_.HideInfo(token);
  QApplication::processEvents();
  EXPECT_EQ(host_.InfoWindow(token), nullptr);
  EXPECT_TRUE(shownInfo.isNull() || !shownInfo->isVisible());  // gone from the screen
}

// The token is never given to HideInfo(); the host itself has to delete the window when it goes.
TEST(QtHostEnd, AnInfoWindowNobodyHidGoesWithTheHost) {
  QPointer<QWidget> info;
  {
    CQtHost host;
    SetHost(&host);
    const InfoToken token = host.ShowInfo(kMainWindow, "Plugin is starting...");
    QApplication::processEvents();
    info = host.InfoWindow(token);
    ASSERT_FALSE(info.isNull());
    SetHost(nullptr);
  }
  EXPECT_TRUE(info.isNull());
}

TEST_F(QtHostTest, IdenticalMessagesAreCountedNotQueuedAgain) {
  const MessageBoxRequest plugin{"Plug-in \"demo\" does not answer", "Error", BoxIcon::Error, kNoOwner};
  const MessageBoxRequest other{"Write error (Logfile)", "Error", BoxIcon::Error, kNoOwner};
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) host_.ShowMessage(plugin);
    host_.ShowMessage(other);
  });
  // Joining before any events run means that all 301 messages are waiting at once. They take two
  // places: the 300 equal ones share one, with a count.
  worker.join();
  EXPECT_EQ(host_.QueuedMessages(), 2);
  QApplication::processEvents();
  QMessageBox* box = host_.MessageBoxShown();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(host_.MessageRepeats(), 300);
  EXPECT_TRUE(box->text().startsWith(QString::fromStdString(plugin.text)));
  EXPECT_TRUE(box->text().contains("300 times"));
  // One more while it is shown: counted on the box.
  host_.ShowMessage(plugin);
  QApplication::processEvents();
  EXPECT_TRUE(box->text().contains("301 times"));
  CloseBox(box);
  ASSERT_NE(host_.MessageBoxShown(), nullptr);
  EXPECT_EQ(host_.MessageBoxShown()->text(), "Write error (Logfile)");
  CloseBox(host_.MessageBoxShown());
  EXPECT_EQ(host_.QueuedMessages(), 0);
}

// A file name with markup, in a message, a question or an error box, shows
// as it stands.
TEST_F(QtHostTest, BoxesShowTheirTextsAsTheyStand) {
  // Left to guess the format, Qt would take the tags for rich text and hide them, and the user
  // would read a wrong file name.
  const std::string text = "The file is not a log file:\n/tmp/<b>bold</b> & <i>x</i>.qal";
  host_.ShowMessage({text, "Error", BoxIcon::Error, kNoOwner});
  QApplication::processEvents();
  QMessageBox* box = host_.MessageBoxShown();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), QString::fromStdString(text));
  CloseBox(box);

  auto answer = std::async(std::launch::async, [&] {
    return host_.Ask({text, "User decision", BoxIcon::Question, kMainWindow}, BoxButtons::YesNo);
  });
  // The wait runs the event loop, which is what lets the worker's question appear.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host_.QuestionShown() != nullptr; }, 20'000));
  EXPECT_EQ(host_.QuestionShown()->textFormat(), Qt::PlainText);
  host_.QuestionShown()->button(QMessageBox::No)->click();
  ASSERT_EQ(answer.wait_for(kGenerous), std::future_status::ready);

  PostToMainDlg(WM_ERROR_BOX, 59999);
  QApplication::processEvents();
  ASSERT_NE(host_.ErrorBox(), nullptr);
  EXPECT_EQ(host_.ErrorBox()->textFormat(), Qt::PlainText);
  CloseBox(host_.ErrorBox());
}

TEST_F(QtHostTest, AQuestionWaitsForTheAnswerOnTheWorkerOnly) {
  auto answer = std::async(std::launch::async, [this] {
    return host_.Ask({"Reorganize record file?", "User decision", BoxIcon::Question, kMainWindow},
                     BoxButtons::YesNo);
  });
  QMessageBox* box = nullptr;
  // Up to 2000 rounds of 5 ms give the worker about ten seconds to ask, and the events run in each
  // round put the box up.
  for (int i = 0; i < 2000 && !box; ++i) {
    QApplication::processEvents();
    box = host_.QuestionShown();
    if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(box, nullptr);
  // A wait of zero only looks: the worker is still held in Ask() while this thread carries on.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  box->button(QMessageBox::Yes)->click();
  ASSERT_EQ(answer.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(answer.get(), BoxAnswer::Yes);
}

TEST_F(QtHostTest, AtExitAWaitingQuestionGetsTheAnswerOfAClosedBox) {
  auto answer = std::async(std::launch::async, [this] {
    return host_.Ask({"Save?", "User decision", BoxIcon::Question, kNoOwner}, BoxButtons::YesNoCancel);
  });
  for (int i = 0; i < 2000 && !host_.QuestionShown(); ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(host_.QuestionShown(), nullptr);
  // No events are run between this call and the wait, so the worker must be freed directly and not
  // through the click of a button. The box itself goes only when events run again. With a Cancel
  // button present, a closed box counts as Cancel.
  host_.AnswerOpenQuestions();
  ASSERT_EQ(answer.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(answer.get(), BoxAnswer::Cancel);
  QApplication::processEvents();
  EXPECT_EQ(host_.QuestionShown(), nullptr);
}

// Notices are equal only if their values match too: indicator 2 twice and 3 once give two signals.
TEST_F(QtHostTest, IdenticalNoticesWaitingInTheQueueComeOnce) {
  QSignalSpy spy(&host_, &CQtHost::noticeArrived);
  host_.Notify(WindowNotice::Indicator, 2, 0);
  host_.Notify(WindowNotice::Indicator, 2, 0);
  host_.Notify(WindowNotice::Indicator, 3, 0);
  QApplication::processEvents();
  EXPECT_EQ(spy.count(), 2);
}

}  // namespace
}  // namespace vx::ui
