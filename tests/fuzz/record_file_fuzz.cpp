// The record file readers: the header (items, start time, node map, end
// time), the trailer blocks and the body as a replay reads and decodes it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "acquisition/block_sources.h"
#include "acquisition/run_outputs.h"
#include "acquisition/fetch_run.h"
#include "core/run_state.h"
#include "decode/decoder_run.h"
#include "files/record_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  // The readers take a stream with a descriptor (they ask it for the size).
  const int fd = ::memfd_create("record", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      ::close(fd);
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return 0;
  }

  S_FILE_INFO info{};
  vx::NodeMapTable map = vx::DefaultNodeMap();
  int64_t headerBytes = -1;
  const bool header = vx::ParseRecordFileHeader(file, info, map, &headerBytes);
  if (header) {
    VX_FUZZ_CHECK(info.Valid == 1);
    VX_FUZZ_CHECK(headerBytes >= 0 && static_cast<std::size_t>(headerBytes) <= size && headerBytes % 4 == 0);
    VX_FUZZ_CHECK(info.FpgaAccess <= 2 && info.ComAccess <= 2 && info.OsCode < 17);
    VX_FUZZ_CHECK(info.BitRateIndex <= 9 && info.NetworkType < 2 && info.PageSizeIndex < 4);
    for (const vx::NodeDescription& d : map) VX_FUZZ_CHECK(d[vx::kNodeDescriptionBytes] == 0);
  }
  g_ConnectState.store(RUN_IDLE);
  vx::LoadRecordFileTrailer(file);
  VX_FUZZ_CHECK(vx::ReplayPointCount() <= vx::kMaxReplayPoints);

  // The body, block by block, through the decoder.
  if (header && std::fseek(file, static_cast<long>(headerBytes), SEEK_SET) == 0) {
    vx::FetchRun run;
    run.settings.bitRateIndex = info.BitRateIndex;
    run.settings.timeoutIndex = info.ExtTimeoutIndex;
    run.clock.SetBase(info.StartTime);
    vx::RunOutputs outputs(run);
    run.outputs = &outputs;
    vx::DecoderStartRun(run);
    vx::FileBlockSource source(file);
    S_DRV_DATA_BLOCK block;
    while (source.Fetch(block)) {
      VX_FUZZ_CHECK(block.Length <= block.Payload.size());
      vx::DecodeBlockWords(run, block);
    }
  }
  std::fclose(file);
  vx::FreeReplayPoints();
  return 0;
}
