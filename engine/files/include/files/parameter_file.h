// The parameter file ("qai"): the 38,644-byte image of the parameter block
// followed by the 16-bit sum of those bytes (little-endian); 38,646 bytes, no
// header. A file is checked whole before it replaces a block; it is written to
// a temporary file and renamed into place, so a failed write keeps the old one.
//
// Threads: the GUI thread. Read and Write take ParamsMutex() briefly (to
// replace or to copy the block), so the caller must not hold it. Failures are
// reported in "Warning" message boxes owned by the main window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/parameters.h"

inline constexpr std::size_t kParameterFileSize = kParametersSize + 2;

class CParameterFile {
 public:
  // True when the file was valid and its image replaced the block. A missing
  // or unopenable file gives false without a message; a bad file shows
  // "Parameterfile corrupt" (after "Read error (Parameterfile)" when reading
  // failed) and leaves the block exactly as it was. Values are taken as they
  // are stored; users check indexes where they use them.
  bool Read(const std::string& path, S_PARAMETERS& block = g_Parameters);

  // True when the image and its sum were written. Otherwise shows
  // "Write error (Parameterfile)"; a file already there is kept.
  bool Write(const std::string& path, const S_PARAMETERS& block = g_Parameters);
};

// The path of the parameter file last loaded in the settings dialog; the
// exit writes the block back there. GUI thread only.
extern std::string g_ParameterFilePath;

namespace vx {

// The sum of the bytes, each taken unsigned, modulo 65,536.
uint16_t ParameterFileSum(std::span<const uint8_t> bytes);

// The block a parameter file's bytes hold: false (block untouched) unless
// they are 38,646 bytes whose last two are the sum of the others.
bool ParameterBlockFromFile(std::span<const uint8_t> file, S_PARAMETERS& block);

}  // namespace vx
