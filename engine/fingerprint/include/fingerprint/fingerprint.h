// The fingerprint engine: the timing of the token rotation, pair by pair.
//
// For every pair SID -> DID that passes the token the engine keeps the
// minimum, average and maximum time from the ITT that gives the token to DID
// to the next ITT. It holds two fingerprints: the current one (created from
// the live element stream or loaded from a file) and a reference (loaded from
// a file) to compare against.
//
// Times inside the engine are 50 ns ticks; everything that leaves it (rows,
// comparison rows, file values) is in nanoseconds.
//
// Threads: the data fetch thread feeds words (ProcessElements, through
// FeedBlockToFingerPrint); every other call comes from the GUI thread. One
// mutex inside the engine covers sampling and folding, start, cancel, clear,
// load, listing and comparison, so a reader always sees whole folds. No call
// waits on a window while holding it: progress notices and message boxes go
// through the host after the lock is released.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/element_stream.h"

// Description of one fingerprint. Cleared state: texts "---", no date,
// tolerance and precision 0.
struct S_FINGERPR_INFO {
  std::string Description = "---";
  std::string Date;          // "%Y-%m-%d, %H:%M", local time
  int32_t ToleranceNs = 0;
  int32_t PrecisionNs = 0;
  std::string BitRate = "---";
  std::string Location = "---";

  void Clear() { *this = S_FINGERPR_INFO{}; }
};

// One row of the current fingerprint (nanoseconds).
struct S_FINGERPRINT {
  int32_t Sid = 0;
  int32_t Did = 0;
  int32_t MinNs = 0;
  int32_t AvgNs = 0;
  int32_t MaxNs = 0;
};

// States of a comparison row.
enum FingerPrintState : int32_t {
  FP_WITHIN_TOLERANCE = 0,   // both have the pair, averages within the tolerance
  FP_OUTSIDE_TOLERANCE = 1,  // both have the pair, averages differ by more
  FP_NOT_IN_REFERENCE = 2,   // only the current fingerprint has the pair
  FP_ONLY_IN_REFERENCE = 3,  // only the reference has the pair
};

// One row of a comparison. Diff is the difference of the averages in 1/100 %
// of the reference average (10000 when one side lacks the pair).
struct S_FINGERPR_RESULT {
  int32_t Sid = 0;
  int32_t Did = 0;
  int32_t MinNs = 0;
  int32_t AvgNs = 0;
  int32_t MaxNs = 0;
  int32_t RefMinNs = 0;
  int32_t RefAvgNs = 0;
  int32_t RefMaxNs = 0;
  int32_t Diff = 0;
  int32_t State = FP_WITHIN_TOLERANCE;
};

namespace vx {
struct ParsedFingerPrint;
}

class CFingerPrint {
 public:
  static constexpr uint32_t kPairs = 65536;          // SID x 256 + DID
  static constexpr uint32_t kRotationsPerCreation = 500;
  static constexpr uint32_t kPrecisionNs = 50;
  static constexpr uint32_t kToleranceNs = 100;

  // Which fingerprint a file is loaded into.
  enum Target : int { kCurrent = 0, kReference = 1 };

  CFingerPrint();
  CFingerPrint(const CFingerPrint&) = delete;
  CFingerPrint& operator=(const CFingerPrint&) = delete;

  // --- data fetch thread -------------------------------------------------------
  // One element word of the stream.
  void ProcessElement(const S_RAW_ELEMENT& word);
  // The words of one data block, in stream order, when a creation runs at the
  // start of the block (the rest of a block in which the creation ends by
  // itself is still processed). Sends a progress notice when the progress
  // changed. True when the words were taken.
  bool ProcessElements(std::span<const S_RAW_ELEMENT> words);

  // --- GUI thread --------------------------------------------------------------
  bool IsCreating() const;
  // Begins a creation: samples and the current fingerprint cleared, its
  // description set (date of `now`, the set bit rate). Always true.
  bool StartCreation(std::time_t now = std::time(nullptr));
  // Ends a running creation and discards what it collected; nothing when idle.
  void CancelCreation();
  // Rotations folded x 100 / 500, at most 100.
  int GetProgress() const;

  // The current fingerprint holds data (what GetFingerPrintList lists; a
  // running creation has data once its first rotation is folded).
  bool HasCurrentData() const;
  // The reference holds at least one pair.
  bool HasReference() const;

  // Appends one row per pair of the current fingerprint; false (list
  // untouched) when no SID holds data.
  bool GetFingerPrintList(std::vector<S_FINGERPRINT>& list) const;
  // Replaces the list's contents with the comparison of the current
  // fingerprint against the reference (SID, then DID ascending; DID 0 is not
  // compared). Always true.
  bool Compare(std::vector<S_FINGERPR_RESULT>& list) const;

  // Copies of the two descriptions.
  S_FINGERPR_INFO GetCurrentInfo() const;
  S_FINGERPR_INFO GetReferenceInfo() const;

  void ClearCurrent();
  void ClearReference();
  void ClearSamples();

  // --- fingerprint file ----------------------------------------------------------
  // Writes the current fingerprint; true unless the file cannot be created or a
  // write failed. Without data: true, no file.
  bool WriteFile(const std::string& path, const std::string& description,
                 const std::string& location, std::time_t now = std::time(nullptr));
  // Load a file as current fingerprint / as reference. False (nothing
  // changed) when the file cannot be opened or read.
  bool LoadCurrent(const std::string& path);
  bool LoadReference(const std::string& path);
  // Reads an open file into the target (current unless target is exactly 1),
  // without clearing it first. False on a read error (nothing changed).
  bool ParseFile(std::FILE* file, int target);

 private:
  void ProcessElementLocked(const S_RAW_ELEMENT& word);
  void FoldRotation();
  void ClearCurrentLocked();
  void ClearReferenceLocked();
  void ClearSamplesLocked();
  void ClearChain();
  int ProgressLocked() const;
  bool AnySidHasData() const;
  void AppendListLocked(std::vector<S_FINGERPRINT>& list) const;
  S_FINGERPRINT RowOf(uint32_t sid, uint32_t did) const;
  void ApplyParsedLocked(const vx::ParsedFingerPrint& parsed, int target);
  bool Load(const std::string& path, int target);

  mutable std::mutex m_Lock;

  std::array<uint32_t, kPairs> m_Pending{};  // sample of the running rotation, ticks; 0 none
  std::array<uint64_t, kPairs> m_Sum{};      // ticks
  std::array<uint32_t, kPairs> m_Count{};    // pair 0 (SID 0, DID 0): rotation counter
  std::array<uint32_t, kPairs> m_Min{};      // ticks; 0xFFFFFFFF empty
  std::array<uint32_t, kPairs> m_Max{};      // ticks; 0 empty
  std::array<uint32_t, kPairs> m_RefAvg{};   // ns; 0 = pair not in the reference
  std::array<uint32_t, kPairs> m_RefMin{};   // ns
  std::array<uint32_t, kPairs> m_RefMax{};   // ns
  S_FINGERPR_INFO m_Current;
  S_FINGERPR_INFO m_Reference;
  uint32_t m_PrecisionNs = kPrecisionNs;
  uint32_t m_LastCode = 0;      // last code processed, time wraps excepted
  uint32_t m_PrevSid = 0;       // the node that gave the token to m_CurDid
  uint32_t m_CurDid = 0;        // the node holding the token
  uint32_t m_ToleranceNs = kToleranceNs;
  std::array<uint8_t, 256> m_SidPending{};  // row may hold pending samples
  std::array<uint8_t, 256> m_SidHasData{};  // row holds folded or loaded data
  uint32_t m_LastIttTime = 0;   // ticks, in the 16-bit frame of the current wrap period
  uint8_t m_bIttSeen = 0;       // a token chain is being followed
  uint8_t m_bCreating = 0;
};

namespace vx {

// The one engine of the process, created on first use (from any thread);
// nullptr when it cannot be allocated.
CFingerPrint* GetFingerPrint();
// Destroys the engine (at shutdown, after the data fetch thread has ended).
void DeleteFingerPrint();
bool FingerPrintExists();

// Bit-rate name of a bit-rate index ("10 MBit/s" ... "19.5 kBit/s"); "---"
// for an index outside 0..9.
const char* FingerPrintBitRateName(uint32_t bitRateIndex);

// "%Y-%m-%d, %H:%M" in local time.
std::string FormatFingerPrintDate(std::time_t time);

}  // namespace vx
