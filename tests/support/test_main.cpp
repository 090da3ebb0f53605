#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// Private home and XDG folders for the whole program, removed at the end:
// no test reads or writes the user's data, settings or log.
class PrivateFolders {
 public:
  PrivateFolders() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx-home-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    root_ = tmpl;
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [var, sub] : vars) {
      const std::string dir = root_ + "/" + sub;
      mkdir(dir.c_str(), 0700);
      setenv(var, dir.c_str(), 1);
    }
  }
  ~PrivateFolders() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
  // Time texts are checked against a fixed zone.
  if (std::getenv("TZ") == nullptr) setenv("TZ", "Europe/Zurich", 1);
  tzset();
  PrivateFolders folders;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
