// The registry file reader: sections and typed values; whatever it reads,
// the writer saves so that reading and saving again changes nothing.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  vx::RegistryFile reg;
  reg.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string saved = reg.Serialize();
  vx::RegistryFile again;
  again.Parse(saved);
  VX_FUZZ_CHECK(again.SkippedLines() == 0);
  VX_FUZZ_CHECK(again.Serialize() == saved);
  // The plug-in key's lookups, as the program makes them.
  const char* key = "HKCU\\SOFTWARE\\BROMAK AG\\VELMORANTIX\\PLUGIN";
  for (const std::string& name : reg.Subkeys(key)) {
    const std::string sub = std::string(key) + "\\" + name;
    if (const vx::RegValue* v = reg.Find(sub, "PATH"); v && v->type == vx::RegType::String) {
      VX_FUZZ_CHECK(vx::RegistryFile().SetString(sub, "PATH", v->text));  // what is read, the writer takes
    }
  }
  return 0;
}
