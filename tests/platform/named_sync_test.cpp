/*
 * Checks that events and mutexes are found by name, that a name leads to one shared object until
 * it is closed, and that a manual-reset event lets all waiters through and stays set until it is
 * reset.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/named_sync.h"

using namespace vx;

TEST(NamedSync, EventsAreFoundByNameAndKeepTheirState) {
  auto created = CreateNamedEvent("TestEventA", true);
  auto opened = OpenNamedEvent("TestEventA");
  ASSERT_EQ(created, opened);
  EXPECT_TRUE(opened->IsSet());
  // Creating again returns the same object without changing its state.
  auto again = CreateNamedEvent("TestEventA", false);
  EXPECT_EQ(again, created);
  EXPECT_TRUE(again->IsSet());
  CloseNamedEvent("TestEventA");
  EXPECT_EQ(OpenNamedEvent("TestEventA"), nullptr);
}

TEST(NamedSync, ManualResetEventWakesAllWaitersAndStaysSet) {
  ManualResetEvent ev;
  EXPECT_FALSE(ev.WaitFor(std::chrono::milliseconds(1)));
  std::thread a([&] { ev.Wait(); });
  std::thread b([&] { ev.Wait(); });
  // A thread may reach its Wait only after this call. It still gets through because the event
  // stays set, so the joins do not depend on timing.
  ev.Set();
  a.join();
  b.join();
  EXPECT_TRUE(ev.WaitFor(std::chrono::milliseconds(0)));
  ev.Reset();
  EXPECT_FALSE(ev.IsSet());
}

TEST(NamedSync, MutexesAreFoundByName) {
  auto m = CreateNamedMutex("TestMutex");
  EXPECT_EQ(OpenNamedMutex("TestMutex"), m);
  EXPECT_EQ(OpenNamedMutex("NoSuchMutex"), nullptr);
  CloseNamedMutex("TestMutex");
}
