// The benchmark program: vx_bench [name-part...]. Runs in private home, XDG
// and temporary folders (removed at the end), so nothing it does reaches the
// user's data, settings or log.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_report.h"

namespace {

class PrivateFolders {
 public:
  PrivateFolders() {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "vx-bench-XXXXXX";
    std::string tmpl = base.string();
    if (!mkdtemp(tmpl.data())) return;
    root_ = tmpl;
    for (const char* sub : {"home", "data", "config", "runtime", "tmp"}) {
      const std::string dir = root_ + "/" + sub;
      mkdir(dir.c_str(), 0700);
    }
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    // Bare file names land in the private home too.
    ok_ = chdir((root_ + "/home").c_str()) == 0;
  }
  ~PrivateFolders() {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  bool Ok() const { return ok_; }

 private:
  std::string root_;
  bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  PrivateFolders folders;
  if (!folders.Ok()) {
    std::fprintf(stderr, "vx_bench: cannot make private folders\n");
    return 1;
  }
  int ran = 0;
  for (const auto& e : vx::bench::Registered()) {
    bool chosen = argc < 2;
    for (int i = 1; i < argc && !chosen; ++i) chosen = e.name.find(argv[i]) != std::string::npos;
    if (!chosen) continue;
    e.run();
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "vx_bench: no benchmark matches; there are:");
    for (const auto& e : vx::bench::Registered()) std::fprintf(stderr, " %s", e.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  return 0;
}
