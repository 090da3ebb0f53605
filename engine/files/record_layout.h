// Engine-private: not on the include path of the windows.
// Fixed sizes of the record file's header.
#pragma once

#include <cstddef>

namespace vx {

inline constexpr std::size_t kRecordHeaderWords = 786;
inline constexpr std::size_t kRecordHeaderBytes = kRecordHeaderWords * 4;      // 3,144
inline constexpr std::size_t kRecordNodeMapWords = 768;
// Items, start time and items come first; the node map closes the header.
inline constexpr std::size_t kRecordNodeMapOffset = (kRecordHeaderWords - kRecordNodeMapWords) * 4;  // 72

}  // namespace vx
