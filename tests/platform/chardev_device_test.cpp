/*
 * Opens device nodes by name inside a folder and sends them requests, using an ordinary file in a
 * temporary folder as the node, so no driver is needed. The fixture creates that file before each
 * of its tests. The last test goes through the replaceable provider instead.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/chardev_device.h"
#include "platform/device.h"
#include "support/temp_folder.h"

using namespace vx;

namespace {

class CharDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_ + "/velmoran-test";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // Must stay declared before dir_, whose initializer reads temp_; members are initialized in the
  // order of their declaration.
  vx::test::TempFolder temp_;
  std::string dir_ = temp_.Path().string();
};

}  // namespace

TEST_F(CharDeviceTest, OpensExclusively) {
  DeviceOpenResult first = OpenCharDevice("velmoran-test", dir_);
  ASSERT_NE(first.device, nullptr);
  EXPECT_EQ(first.error, DeviceOpenError::None);
  DeviceOpenResult second = OpenCharDevice("velmoran-test", dir_);
  EXPECT_EQ(second.device, nullptr);
  EXPECT_EQ(second.error, DeviceOpenError::Busy);
  // Destroying the device gives up its exclusive hold, so the next open succeeds where the second
  // one was Busy.
  first.device.reset();
  EXPECT_NE(OpenCharDevice("velmoran-test", dir_).device, nullptr);
}

TEST_F(CharDeviceTest, MissingAndNonBareNamesAreNotFound) {
  // The first name is bare but has no file; the others are empty, a parent reference or contain a
  // slash.
  for (const char* name : {"velmoran-usb", "", "..", "../velmoran-test", "a/b"}) {
    SCOPED_TRACE(name);
    DeviceOpenResult r = OpenCharDevice(name, dir_);
    EXPECT_EQ(r.device, nullptr);
    EXPECT_EQ(r.error, DeviceOpenError::NotFound);
  }
}

TEST_F(CharDeviceTest, RequestOnSomethingThatIsNoDriverFailsAtOnce) {
  DeviceOpenResult r = OpenCharDevice("velmoran-test", dir_);
  ASSERT_NE(r.device, nullptr);
  std::array<uint8_t, 2> out{0xAB, 0xCD};
  // A regular file opens like a device but cannot answer a driver request, so no bytes are
  // returned although out has room for two.
  const DeviceResult result = r.device->Request(33, {}, out);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.phase, DevicePhase::Immediate);
  EXPECT_EQ(result.bytesReturned, 0u);
}

TEST(DeviceProvider, DefaultIsTheCharacterDevice) {
  SetDeviceProvider(nullptr);
  DeviceOpenResult r = OpenDevice("velmoran-no-such-device-here");
  EXPECT_EQ(r.device, nullptr);
  EXPECT_EQ(r.error, DeviceOpenError::NotFound);

  SetDeviceProvider([](std::string_view) {
    DeviceOpenResult busy;
    busy.error = DeviceOpenError::Busy;
    return busy;
  });
  EXPECT_EQ(OpenDevice("velmoran-usb").error, DeviceOpenError::Busy);
  // The provider outlives this test, so without this reset later OpenDevice calls in the same
  // process would still get Busy.
  SetDeviceProvider(nullptr);
}
