// Fingerprint engine: writing the current fingerprint to a file and loading a
// file as current or reference fingerprint.
#include "fingerprint/fingerprint_file.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "fingerprint/fingerprint_parse.h"
#include "core/host.h"
#include "platform/regular_file.h"

namespace {

void ShowFileBox(const char* text) {
  vx::MessageBoxRequest box;
  box.text = text;
  box.caption = vx::kFingerPrintBoxCaption;
  vx::Host().ShowMessage(std::move(box));
}

bool WriteAll(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The whole file read into a table (allocated: it holds every pair);
// nothing on a read error.
std::unique_ptr<vx::ParsedFingerPrint> ParseWhole(std::FILE* file) {
  try {
    auto parsed = std::make_unique<vx::ParsedFingerPrint>();
    if (vx::ParseFingerPrintStream(file, *parsed)) return parsed;
  } catch (const std::exception&) {
  }
  return nullptr;
}

}  // namespace

bool CFingerPrint::WriteFile(const std::string& path, const std::string& description,
                             const std::string& location, std::time_t now) {
  std::vector<S_FINGERPRINT> rows;
  vx::FingerPrintHeader header;
  {
    std::lock_guard lock(m_Lock);
    if (!AnySidHasData()) return true;  // nothing to save: no file
    AppendListLocked(rows);
    header.bitRate = m_Current.BitRate;
    header.toleranceNs = static_cast<int32_t>(m_ToleranceNs);
    header.precisionNs = static_cast<int32_t>(m_PrecisionNs);
  }
  header.date = vx::FormatFingerPrintDate(now);
  header.location = location;
  header.description = description;

  std::FILE* file = vx::OpenRegularStream(path, vx::FileAccess::Write);
  if (!file) {
    std::printf("Could not open FingerPrint file '%s'\n", path.c_str());
    std::fflush(stdout);
    return false;
  }
  {
    std::lock_guard lock(m_Lock);
    if (m_Current.Date.empty()) m_Current.Date = header.date;
    m_Current.Description = description;
    m_Current.PrecisionNs = static_cast<int32_t>(m_PrecisionNs);
    m_Current.ToleranceNs = static_cast<int32_t>(m_ToleranceNs);
    m_Current.Location = location;
  }

  bool result = true;
  bool bodyWritten = false;
  try {
    if (!WriteAll(file, vx::FormatFingerPrintHeader(header)) || std::fflush(file) != 0) {
      ShowFileBox(vx::kFingerPrintHeaderWriteError);
      result = false;
    }
    bodyWritten = WriteAll(file, vx::FormatFingerPrintBody(rows));
  } catch (const std::exception&) {
    bodyWritten = false;
  }
  // Buffered bytes reach the disk only here: a failed close is a write error too.
  if (std::fclose(file) != 0) bodyWritten = false;
  if (!bodyWritten) {
    ShowFileBox(vx::kFingerPrintWriteError);
    result = false;
  }
  return result;
}

bool CFingerPrint::LoadCurrent(const std::string& path) { return Load(path, kCurrent); }

bool CFingerPrint::LoadReference(const std::string& path) { return Load(path, kReference); }

bool CFingerPrint::Load(const std::string& path, int target) {
  std::FILE* file = vx::OpenRegularStream(path, vx::FileAccess::Read);
  if (!file) {
    std::printf("Could not open file '%s'\n", path.c_str());
    std::fflush(stdout);
    return false;
  }
  const std::unique_ptr<vx::ParsedFingerPrint> parsed = ParseWhole(file);
  std::fclose(file);
  if (!parsed) return false;  // a read error: the fingerprint that was there stays

  std::lock_guard lock(m_Lock);
  if (target == kReference) {
    ClearReferenceLocked();
  } else {
    // A loaded fingerprint must not be mixed with the samples of a creation
    // that is still waiting for its run.
    if (m_bCreating) {
      m_bCreating = 0;
      ClearSamplesLocked();
      m_SidPending.fill(0);
    }
    ClearCurrentLocked();
    m_SidHasData.fill(0);
  }
  ApplyParsedLocked(*parsed, target);
  return true;
}

bool CFingerPrint::ParseFile(std::FILE* file, int target) {
  if (!file) return false;
  const std::unique_ptr<vx::ParsedFingerPrint> parsed = ParseWhole(file);
  if (!parsed) return false;
  std::lock_guard lock(m_Lock);
  ApplyParsedLocked(*parsed, target);
  return true;
}

void CFingerPrint::ApplyParsedLocked(const vx::ParsedFingerPrint& parsed, int target) {
  const bool asReference = target == kReference;
  S_FINGERPR_INFO& info = asReference ? m_Reference : m_Current;
  if (parsed.date) info.Date = *parsed.date;
  if (parsed.description) info.Description = *parsed.description;
  if (parsed.toleranceNs) info.ToleranceNs = *parsed.toleranceNs;
  if (parsed.precisionNs) info.PrecisionNs = *parsed.precisionNs;
  if (parsed.location) info.Location = *parsed.location;
  if (parsed.bitRate) info.BitRate = *parsed.bitRate;

  for (uint32_t p = 0; p < kPairs; ++p) {
    if (!parsed.present[p]) continue;
    const vx::FingerPrintRecord& r = parsed.records[p];
    if (asReference) {
      m_RefMin[p] = r.MinNs;
      m_RefAvg[p] = r.AvgNs;
      m_RefMax[p] = r.MaxNs;
    } else {
      // The engine's own precision divides, whatever the file says.
      m_SidHasData[r.Sid] = 1;
      m_Sum[p] = r.AvgNs / m_PrecisionNs;
      m_Count[p] = 1;
      m_Min[p] = r.MinNs / m_PrecisionNs;
      m_Max[p] = r.MaxNs / m_PrecisionNs;
    }
  }
}
