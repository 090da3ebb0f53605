// Fingerprint engine: listing the current fingerprint and comparing it with
// the reference.
#include <algorithm>
#include <limits>

#include "fingerprint/fingerprint.h"

// Reads the tables of the current fingerprint and the reference and turns them into rows in
// nanoseconds. m_SidHasData decides whether there is a current fingerprint to list and which sids
// are visited; a nonzero count or reference average decides whether a single pair exists.
// AnySidHasData, RowOf and AppendListLocked take no lock themselves, so their callers hold m_Lock
// for the whole pass and see one consistent state.
bool CFingerPrint::AnySidHasData() const {
  for (uint32_t s = 1; s < 256; ++s)
    if (m_SidHasData[s]) return true;
  return false;
}

bool CFingerPrint::HasCurrentData() const {
  std::lock_guard lock(m_Lock);
  return AnySidHasData();
}

bool CFingerPrint::HasReference() const {
  std::lock_guard lock(m_Lock);
  return std::any_of(m_RefAvg.begin(), m_RefAvg.end(), [](uint32_t avg) { return avg != 0; });
}

// The pair must have a nonzero count, since the sum is divided by it. A sum of 1007 over 10
// samples is 100 ticks, which at a precision of 50 gives 5000 ns, not 5035.
S_FINGERPRINT CFingerPrint::RowOf(uint32_t sid, uint32_t did) const {
  const uint32_t p = (sid << 8) | did;
  // The average is truncated in ticks first; the products are 32-bit.
  const auto avgTicks = static_cast<uint32_t>(m_Sum[p] / m_Count[p]);
  S_FINGERPRINT row;
  row.Sid = static_cast<int32_t>(sid);
  row.Did = static_cast<int32_t>(did);
  row.MinNs = static_cast<int32_t>(m_Min[p] * m_PrecisionNs);
  row.AvgNs = static_cast<int32_t>(avgTicks * m_PrecisionNs);
  row.MaxNs = static_cast<int32_t>(m_Max[p] * m_PrecisionNs);
  return row;
}

// For each sid the dids run upward from its successor and wrap: sid 3 lists 4 to 255, then 0, 1,
// 2. Rows are added behind what the list already holds.
void CFingerPrint::AppendListLocked(std::vector<S_FINGERPRINT>& list) const {
  for (uint32_t s = 1; s < 256; ++s) {
    if (!m_SidHasData[s]) continue;
    for (uint32_t k = 1; k < 256; ++k) {
      const uint32_t d = (s + k) & 0xFF;  // s+1 .. 255, 0 .. s-1
      if (m_Count[(s << 8) | d] != 0) list.push_back(RowOf(s, d));
    }
  }
}

bool CFingerPrint::GetFingerPrintList(std::vector<S_FINGERPRINT>& list) const {
  std::lock_guard lock(m_Lock);
  if (!AnySidHasData()) return false;
  AppendListLocked(list);
  return true;
}

namespace {

// Also the value of a real difference of +100 %, so State, not Diff, tells whether a side is
// missing.
constexpr int32_t kDiffMissing = 10000;

// Difference of the averages in 1/100 % of the reference, truncated toward
// zero, held within the 32-bit range.
int32_t DiffOf(int64_t x, uint32_t refAvg) {
  // refAvg must not be 0. An average of 5250 against 5000 gives x = 250 and a result of 500, that
  // is 5.00 %.
  const int64_t diff = x * 10000 / static_cast<int64_t>(refAvg);
  if (diff > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (diff < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(diff);
}

}  // namespace

// Replaces the list's contents, in ascending order of Sid and then Did, with the pairs known to at
// least one side.
bool CFingerPrint::Compare(std::vector<S_FINGERPR_RESULT>& list) const {
  list.clear();
  std::lock_guard lock(m_Lock);
  const auto tolerance = static_cast<int64_t>(m_ToleranceNs);
  for (uint32_t s = 1; s < 256; ++s) {
    for (uint32_t d = 1; d < 256; ++d) {
      const uint32_t p = (s << 8) | d;
      const bool current = m_Count[p] != 0;
      const bool reference = m_RefAvg[p] != 0;
      if (!current && !reference) continue;
      S_FINGERPR_RESULT r;
      r.Sid = static_cast<int32_t>(s);
      r.Did = static_cast<int32_t>(d);
      // RowOf divides by the count, so it may run only for pairs that have one.
      if (current) {
        const S_FINGERPRINT row = RowOf(s, d);
        r.MinNs = row.MinNs;
        r.AvgNs = row.AvgNs;
        r.MaxNs = row.MaxNs;
      }
      if (reference) {
        r.RefMinNs = static_cast<int32_t>(m_RefMin[p]);
        r.RefAvgNs = static_cast<int32_t>(m_RefAvg[p]);
        r.RefMaxNs = static_cast<int32_t>(m_RefMax[p]);
      }
      if (current && reference) {
        // Both averages are unsigned 32-bit values; their difference keeps its sign.
        const int64_t x = static_cast<int64_t>(static_cast<uint32_t>(r.AvgNs)) -
                          static_cast<int64_t>(m_RefAvg[p]);
        r.Diff = DiffOf(x, m_RefAvg[p]);
        // The tolerance is an absolute time with both limits included: at 500 ns a difference of
        // 500 is within, 501 outside. The percentage in Diff plays no part.
        r.State = (x >= -tolerance && x <= tolerance) ? FP_WITHIN_TOLERANCE : FP_OUTSIDE_TOLERANCE;
      } else {
        r.Diff = kDiffMissing;
        // Pairs absent from both sides were skipped above, so exactly one side is present here.
        r.State = current ? FP_NOT_IN_REFERENCE : FP_ONLY_IN_REFERENCE;
      }
      list.push_back(r);
    }
  }
  return true;
}
