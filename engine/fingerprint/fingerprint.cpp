// Fingerprint engine: the one instance, sampling of the element stream,
// folding per rotation, creation state.
#include "fingerprint/fingerprint.h"

#include <atomic>
#include <new>

#include "core/bit_rate_names.h"
#include "core/host.h"
#include "core/parameters.h"

namespace vx {

namespace {

// Turns a stream of elements into timing statistics for pairs of nodes, held by one engine object
// that is made on first use. StartCreation empties the tables, ProcessElement and ProcessElements
// collect samples in m_Pending, and FoldRotation adds them to sum, count, minimum and maximum
// until enough rotations are in. Tables are indexed by (sid << 8) | did; folding leaves sid 0 out,
// so m_Count[0] serves as the rotation counter. m_Lock guards this state: methods ending in
// Locked, ClearChain and FoldRotation expect it held.
std::mutex g_instanceLock;
std::atomic<CFingerPrint*> g_pFingerPrint{nullptr};


}  // namespace

CFingerPrint* GetFingerPrint() {
  // The acquire load pairs with the release store below, so a caller that skips the lock still
  // sees a fully constructed object.
  if (CFingerPrint* p = g_pFingerPrint.load(std::memory_order_acquire)) return p;
  std::lock_guard lock(g_instanceLock);
  // Second look under the lock: another thread may have made the engine since the first load.
  CFingerPrint* p = g_pFingerPrint.load(std::memory_order_relaxed);
  if (!p) {
    try {
      p = new CFingerPrint();
    } catch (const std::bad_alloc&) {
      // Callers get null when memory runs out; since null is also what gets stored, the next call
      // tries again.
      p = nullptr;
    }
    g_pFingerPrint.store(p, std::memory_order_release);
  }
  return p;
}

// Pointers obtained earlier from GetFingerPrint dangle after this, so their users must be done
// with them.
void DeleteFingerPrint() {
  std::lock_guard lock(g_instanceLock);
  delete g_pFingerPrint.exchange(nullptr, std::memory_order_acq_rel);
}

bool FingerPrintExists() { return g_pFingerPrint.load(std::memory_order_acquire) != nullptr; }

const char* FingerPrintBitRateName(uint32_t bitRateIndex) {
  return bitRateIndex < g_BitRateNames.size() ? g_BitRateNames[bitRateIndex].data() : "---";
}

std::string FormatFingerPrintDate(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d, %H:%M", &tm);
  return std::string(text, n);
}

}  // namespace vx

CFingerPrint::CFingerPrint() {
  ClearCurrentLocked();
  ClearReferenceLocked();
}

// --- sampling -------------------------------------------------------------------

void CFingerPrint::ProcessElement(const S_RAW_ELEMENT& word) {
  int before;
  int after;
  {
    std::lock_guard lock(m_Lock);
    before = ProgressLocked();
    ProcessElementLocked(word);
    after = ProgressLocked();
  }
  // Sent after the lock is released, so a host that asks for the progress in response does not
  // meet a held lock.
  if (after != before) vx::Host().Notify(vx::WindowNotice::FingerprintProgress, after);
}

bool CFingerPrint::ProcessElements(std::span<const S_RAW_ELEMENT> words) {
  int before;
  int after;
  {
    std::lock_guard lock(m_Lock);
    // Tested again under the lock: a creation may have been cancelled since the caller asked
    // IsCreating.
    if (!m_bCreating) return false;
    before = ProgressLocked();
    for (const auto& w : words) ProcessElementLocked(w);
    after = ProgressLocked();
  }
  if (after != before) vx::Host().Notify(vx::WindowNotice::FingerprintProgress, after);
  return true;
}

void CFingerPrint::ProcessElementLocked(const S_RAW_ELEMENT& word) {
  const uint32_t code = word.Code;
  const uint32_t node = word.Data;
  const uint32_t tick = word.Word;
  switch (code) {
    case ELEM_ITT:
      if (m_bIttSeen) {
        m_SidPending[m_CurDid & 0xFF] = 1;
        // A gap is a sample when nothing but a time wrap lies between the two ITTs. With 3 to 5 at
        // tick 100 and 5 to 7 at tick 120, pair (3,5) gets 20.
        if (m_LastCode == ELEM_ITT || m_LastCode == ELEM_ITT_FIRST_NODE)
          m_Pending[((m_PrevSid & 0xFF) << 8) | (m_CurDid & 0xFF)] = tick - m_LastIttTime;
        m_PrevSid = m_CurDid;
        m_LastIttTime = tick;
        m_CurDid = node;
      }
      break;
    case ELEM_ITT_FIRST_NODE:
      // After a break the first of these elements just opens a rotation; there is nothing complete
      // to fold yet.
      if (m_bIttSeen) FoldRotation();
      m_bIttSeen = 1;
      m_CurDid = node;
      m_LastIttTime = tick;
      break;
    case ELEM_ITT_TIMEOUT:
    case ELEM_NODE_INTO_NET:
    case ELEM_NODE_OUT_OF_NET:
      ClearChain();
      break;
    case ELEM_TIME_WRAP:
      // Moves the last time back by one wrap, modulo 2^32: an ITT 100 ticks before the wrap and
      // one at tick 50 after it still differ by 150.
      m_LastIttTime -= static_cast<uint32_t>(kWrapTicks);
      return;  // a wrap keeps the ITTs around it consecutive
    default:
      break;
  }
  m_LastCode = code;
}

// Drops the unfinished rotation unfolded; plain ITTs are then ignored until the next
// ELEM_ITT_FIRST_NODE.
void CFingerPrint::ClearChain() {
  m_bIttSeen = 0;
  m_PrevSid = 0;
  m_CurDid = 0;
  m_Pending.fill(0);
  m_SidPending.fill(0);
}

void CFingerPrint::FoldRotation() {
  for (uint32_t s = 1; s < 256; ++s) {
    if (!m_SidPending[s]) continue;
    for (uint32_t k = 1; k < 256; ++k) {
      const uint32_t d = (s + k) & 0xFF;  // s+1 .. 255, 0 .. s-1
      const uint32_t p = (s << 8) | d;
      const uint32_t sample = m_Pending[p];
      // Zero stands for no sample, so it must not reach the count or the minimum.
      if (sample == 0) continue;
      m_Sum[p] += sample;
      ++m_Count[p];
      if (sample < m_Min[p]) m_Min[p] = sample;
      if (sample > m_Max[p]) m_Max[p] = sample;
      m_Pending[p] = 0;
    }
    m_SidHasData[s] = 1;
    m_SidPending[s] = 0;
  }
  // Creation stops one fold past kRotationsPerCreation, so the progress already reads 100 during
  // the last rotation.
  if (++m_Count[0] > kRotationsPerCreation) m_bCreating = 0;
}

// --- creation ---------------------------------------------------------------------

bool CFingerPrint::IsCreating() const {
  std::lock_guard lock(m_Lock);
  return m_bCreating != 0;
}

bool CFingerPrint::StartCreation(std::time_t now) {
  uint32_t bitRateIndex;
  {
    // Released before m_Lock is taken, so the two locks are never held together here.
    std::lock_guard params(ParamsMutex());
    bitRateIndex = g_Parameters.BitRateIndex & 0xF;
  }
  std::lock_guard lock(m_Lock);
  ClearSamplesLocked();
  // Has to precede the assignments below, since it also clears m_Current.
  ClearCurrentLocked();
  m_Current.BitRate = vx::FingerPrintBitRateName(bitRateIndex);
  m_Current.Date = vx::FormatFingerPrintDate(now);
  m_Current.PrecisionNs = static_cast<int32_t>(m_PrecisionNs);
  m_Current.ToleranceNs = static_cast<int32_t>(m_ToleranceNs);
  m_SidPending.fill(0);
  m_SidHasData.fill(0);
  m_bCreating = 1;
  return true;
}

void CFingerPrint::CancelCreation() {
  std::lock_guard lock(m_Lock);
  // Without a running creation nothing is touched, so a finished or loaded fingerprint survives a
  // cancel.
  if (!m_bCreating) return;
  m_bCreating = 0;
  ClearCurrentLocked();
  m_SidPending.fill(0);
  m_SidHasData.fill(0);
  m_Count[0] = 0;
}

int CFingerPrint::GetProgress() const {
  std::lock_guard lock(m_Lock);
  return ProgressLocked();
}

int CFingerPrint::ProgressLocked() const {
  // The product is formed in 64 bits so that it cannot overflow before the division.
  const uint64_t p = static_cast<uint64_t>(m_Count[0]) * 100 / kRotationsPerCreation;
  return p > 100 ? 100 : static_cast<int>(p);
}

// --- clearing and descriptions ------------------------------------------------------

void CFingerPrint::ClearCurrent() {
  std::lock_guard lock(m_Lock);
  ClearCurrentLocked();
}

void CFingerPrint::ClearReference() {
  std::lock_guard lock(m_Lock);
  ClearReferenceLocked();
}

void CFingerPrint::ClearSamples() {
  std::lock_guard lock(m_Lock);
  ClearSamplesLocked();
}

void CFingerPrint::ClearCurrentLocked() {
  m_Sum.fill(0);
  m_Count.fill(0);
  // The largest value, so that the first sample always becomes the minimum.
  m_Min.fill(0xFFFFFFFFu);
  m_Max.fill(0);
  m_Current.Clear();
}

void CFingerPrint::ClearReferenceLocked() {
  m_RefAvg.fill(0);
  m_RefMax.fill(0);
  m_RefMin.fill(0xFFFFFFFFu);
  m_Reference.Clear();
}

void CFingerPrint::ClearSamplesLocked() {
  m_LastIttTime = 0;
  m_PrevSid = 0;
  m_CurDid = 0;
  m_Pending.fill(0);
}

S_FINGERPR_INFO CFingerPrint::GetCurrentInfo() const {
  std::lock_guard lock(m_Lock);
  return m_Current;
}

S_FINGERPR_INFO CFingerPrint::GetReferenceInfo() const {
  std::lock_guard lock(m_Lock);
  return m_Reference;
}
