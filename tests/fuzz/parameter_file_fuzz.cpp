// The parameter file reader: length and sum checked, then the image taken
// field by field; stored bytes stay as they are, texts are read within their
// arrays.
#include <cstring>
#include <span>
#include <vector>

#include "files/parameter_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  S_PARAMETERS block;
  SetDefaultParameters(block);
  const S_PARAMETERS before = block;
  if (!vx::ParameterBlockFromFile(file, block)) {
    VX_FUZZ_CHECK(std::memcmp(&block, &before, sizeof block) == 0);  // a bad file changes nothing
    return 0;
  }
  // The block written back is the file, byte for byte.
  std::vector<uint8_t> image(kParametersSize);
  SerializeParameters(block, image.data());
  VX_FUZZ_CHECK(std::memcmp(image.data(), data, kParametersSize) == 0);
  VX_FUZZ_CHECK(vx::ParamText(block.RecordFileName).size() <= sizeof block.RecordFileName);
  VX_FUZZ_CHECK(vx::ParamText(block.NodeMapFileName).size() <= sizeof block.NodeMapFileName);
  return 0;
}
