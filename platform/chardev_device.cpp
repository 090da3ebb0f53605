#include "platform/chardev_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/device_request.h"
#include "platform/folders.h"

namespace vx {

namespace {

// A bare name that names an entry of the folder.
bool IsDeviceName(std::string_view name) {
  return IsBareName(name) && !name.empty() && name != "." && name != ".." &&
         name.find('\0') == std::string_view::npos;
}

DeviceOpenError ErrorOf(int err) {
  switch (err) {
    case EBUSY:
    case EWOULDBLOCK:
      return DeviceOpenError::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return DeviceOpenError::NotFound;
    default:
      return DeviceOpenError::Failed;
  }
}

}  // namespace

DeviceResult CharDevice::Request(uint32_t function, std::span<const uint8_t> in,
                                 std::span<uint8_t> out) {
  DeviceRequestBytes record = MarshalDeviceRequest(function, in, out);
  int rc;
  do {
    rc = ::ioctl(fd_.get(), DeviceRequestIoctl(), record.data());
  } while (rc < 0 && errno == EINTR);
  const int error = rc < 0 ? errno : 0;
  DeviceResult result = UnmarshalDeviceResult(record, rc == 0, out.size());
  // A device that does not take the request (ENOTTY: it is not our driver).
  if (error != 0) result.systemError = error;
  return result;
}

DeviceOpenResult OpenCharDevice(std::string_view name, std::string_view folder) {
  DeviceOpenResult result;
  if (!IsDeviceName(name)) {
    result.error = DeviceOpenError::NotFound;
    return result;
  }
  std::string path(folder);
  path += '/';
  path += name;
  result.path = path;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    result.error = ErrorOf(errno);
    return result;
  }
  // The driver refuses a second open itself (EBUSY); the lock keeps two
  // instances apart also where a driver does not.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    result.error = errno == EWOULDBLOCK ? DeviceOpenError::Busy : DeviceOpenError::Failed;
    return result;
  }
  result.device = std::make_unique<CharDevice>(std::move(fd));
  result.error = DeviceOpenError::None;
  return result;
}

}  // namespace vx
