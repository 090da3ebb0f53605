// The node map file reader: 256 lines of number and description from the
// first 32,000 bytes; a table read is written and read back unchanged.
#include <string_view>

#include "files/node_map.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vx::NodeMapTable table = vx::DefaultNodeMap();
  if (!vx::ParseNodeMapText(text, table)) {
    VX_FUZZ_CHECK(table == vx::DefaultNodeMap());  // the caller's table stays as it was
    return 0;
  }
  for (const vx::NodeDescription& d : table) {
    VX_FUZZ_CHECK(d[vx::kNodeDescriptionBytes] == 0);
    VX_FUZZ_CHECK(!vx::NodeDescriptionText(d).empty());
  }
  vx::NodeMapTable again{};
  VX_FUZZ_CHECK(vx::ParseNodeMapText(vx::NodeMapFileText(table), again));
  VX_FUZZ_CHECK(again == table);
  return 0;
}
