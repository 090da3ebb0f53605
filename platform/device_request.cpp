/*
 * Packs a driver operation into a fixed record and turns the answered record into a DeviceResult.
 * The same bytes travel both ways, so fields set before the call can be checked after it.
 */
#include "platform/device_request.h"

#include <sys/ioctl.h>

#include "platform/byte_order.h"

namespace vx {

uint32_t DeviceRequestIoctl() {
  // The number encodes the record's size, so resizing the record changes the ioctl number too.
  return static_cast<uint32_t>(_IOWR('V', 1, DeviceRequestBytes));
}

DeviceRequestBytes MarshalDeviceRequest(uint32_t function, std::span<const uint8_t> in,
                                        std::span<uint8_t> out) {
  // Zeroing leaves the completed field at 0, so a record no driver touched is later rejected.
  DeviceRequestBytes r{};
  write_u32le(&r[0], kDeviceRequestMagic);
  write_u32le(&r[4], function);
  // Only addresses are stored; both buffers must stay alive until the ioctl returns.
  write_u64le(&r[8], reinterpret_cast<uint64_t>(in.data()));
  write_u32le(&r[16], static_cast<uint32_t>(in.size()));
  write_u32le(&r[20], static_cast<uint32_t>(out.size()));
  write_u64le(&r[24], reinterpret_cast<uint64_t>(out.data()));
  return r;
}

DeviceResult UnmarshalDeviceResult(const DeviceRequestBytes& record, bool ioctlOk,
                                   std::size_t outSize) {
  DeviceResult result;
  const uint32_t magic = read_u32le(&record[0]);
  const uint32_t status = read_u32le(&record[32]);
  const uint32_t phase = read_u32le(&record[36]);
  const uint32_t returned = read_u32le(&record[40]);
  const uint32_t completed = read_u32le(&record[44]);
  const uint32_t echoedOutSize = read_u32le(&record[20]);
  if (magic != kDeviceRequestMagic || completed != 1 || phase > 1 || echoedOutSize != outSize) {
    result.ok = false;
    // The status is kept for diagnosis, while bytesReturned stays 0.
    result.status = status;
    result.phase = DevicePhase::Immediate;
    return result;
  }
  result.status = status;
  result.phase = static_cast<DevicePhase>(phase);
  result.bytesReturned = returned > outSize ? static_cast<uint32_t>(outSize) : returned;
  result.ok = ioctlOk && status == 0;
  return result;
}

}  // namespace vx
