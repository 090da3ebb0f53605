// The data fetch thread's feed of the fingerprint engine: every block with
// words goes to the engine while a creation runs.
#include <array>

#include "fingerprint/fingerprint.h"
#include "fingerprint/fingerprint_feed.h"

namespace vx {

void FeedBlockToFingerPrint(const S_DRV_DATA_BLOCK& block) {
  if (block.Length == 0) return;
  CFingerPrint* engine = GetFingerPrint();
  if (!engine || !engine->IsCreating()) return;  // words are only taken apart while a print is made
  std::array<S_RAW_ELEMENT, kBlockWords> words;
  const std::size_t n = block.WholeWords();
  for (std::size_t i = 0; i < n; ++i) words[i] = block.WordAt(i);
  engine->ProcessElements(std::span<const S_RAW_ELEMENT>(words.data(), n));
}

}  // namespace vx
