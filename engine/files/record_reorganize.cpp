#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <unistd.h>

#include "files/record_file.h"
#include "platform/regular_file.h"

namespace vx {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool EndsBody(const uint8_t* w) {
  return w[0] == ELEM_META && (w[1] == META_END_TIME_0 || w[1] == META_STOP);
}

// Copies the header's bytes as they stand, then whole words of the body up
// to its first end-time or stop word (or the end of the file). Returns the
// bytes copied, or -1 after a read or write error.
int64_t CopyHeaderAndBody(std::FILE* in, int64_t headerBytes, std::FILE* out) {
  if (fseeko(in, 0, SEEK_SET) != 0) return -1;
  std::vector<uint8_t> header(static_cast<std::size_t>(headerBytes));
  if (std::fread(header.data(), 1, header.size(), in) != header.size() ||
      std::fwrite(header.data(), 1, header.size(), out) != header.size()) {
    return -1;
  }
  std::vector<uint8_t> buf(64 * 1024);
  int64_t copied = headerBytes;
  std::size_t carry = 0;  // bytes of a word split across two reads
  for (;;) {
    const std::size_t n = std::fread(buf.data() + carry, 1, buf.size() - carry, in);
    const std::size_t have = carry + n;
    const std::size_t whole = have - have % 4;
    std::size_t take = 0;
    bool end = false;
    for (; take < whole; take += 4) {
      if (EndsBody(&buf[take])) {
        end = true;
        break;
      }
    }
    if (take > 0 && std::fwrite(buf.data(), 1, take, out) != take) return -1;
    copied += static_cast<int64_t>(take);
    if (end) return copied;
    if (n == 0) return std::ferror(in) ? -1 : copied;  // a partial last word is dropped
    carry = have - whole;
    if (carry > 0) std::copy(buf.begin() + static_cast<long>(whole), buf.begin() + static_cast<long>(have), buf.begin());
  }
}

// The points of the new trailer: those loaded from the file and those
// collected by the replay, once each, in file order, and only where they
// point into the copied body.
std::vector<S_REPLAY_POINT> TrailerPoints(std::span<const S_REPLAY_POINT> points, int64_t bodyBytes) {
  std::map<uint32_t, S_REPLAY_POINT> byPos;
  for (const S_REPLAY_POINT& p : points)
    if (static_cast<int64_t>(p.FilePos) < bodyBytes) byPos.emplace(p.FilePos, p);
  std::vector<S_REPLAY_POINT> out;
  out.reserve(std::min(byPos.size(), kMaxReplayPoints));
  for (const auto& [pos, p] : byPos) {
    if (out.size() >= kMaxReplayPoints) break;
    out.push_back(p);
  }
  return out;
}

}  // namespace

ReorganizeResult ReorganizeRecordFile(const std::string& path, const NodeTable& nodes,
                                      std::span<const S_REPLAY_POINT> points, uint64_t endTime) {
  ReorganizeResult result;
  const std::string copyPath = path + "_";
  FilePtr in(OpenRegularStream(path, FileAccess::Read));
  if (!in) return result;
  // The end word is searched for only in the body: a header word never cuts
  // the file.
  S_FILE_INFO info;
  NodeMapTable map{};
  int64_t headerBytes = 0;
  if (!ParseRecordFileHeader(in.get(), info, map, &headerBytes)) return result;
  FilePtr out(OpenRegularStream(copyPath, FileAccess::Write));
  if (!out) return result;
  result.opened = true;

  const int64_t body = CopyHeaderAndBody(in.get(), headerBytes, out.get());
  in.reset();
  bool ok = body >= 0;
  if (ok) {
    const std::vector<S_REPLAY_POINT> trailerPoints = TrailerPoints(points, body);
    ok = WriteTrailer(out.get(), nodes, trailerPoints);
    ok = WriteEndTime(out.get(), endTime) && ok;
    ok = ok && std::fflush(out.get()) == 0 && ::fsync(fileno(out.get())) == 0;
  }
  ok = std::fclose(out.release()) == 0 && ok;
  // Only a complete copy replaces the replayed file.
  if (ok) ok = std::rename(copyPath.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(copyPath.c_str());
  result.done = ok;
  return result;
}

}  // namespace vx
