// Registers and unregisters plug-ins in the per-user registry file.
//
//   velmorantix-plugin-register add KEY --program PATH [--friendly NAME] [--rights 0xN]
//   velmorantix-plugin-register remove KEY
//   velmorantix-plugin-register list
//   (--registry FILE before the command uses another registry file)
//
// The analyzer reads the registrations at start-up.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/plugin_protocol.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "platform/registry_file.h"

namespace {

// Gives back 2 so that main can return it directly: exit code 2 is a wrong command line, 1 is a
// command that failed.
int Usage() {
  std::fprintf(stderr,
               "usage: velmorantix-plugin-register [--registry FILE] add KEY --program PATH [--friendly NAME] [--rights 0xN]\n"
               "       velmorantix-plugin-register [--registry FILE] remove KEY\n"
               "       velmorantix-plugin-register [--registry FILE] list\n"
               "rights: 1 Local (L), 2 Standalone (R), 4 toggle capture when started by the analyzer,\n"
               "        8 toggle capture when connected on its own\n");
  return 2;
}

// The name becomes one level below the plug-in key. A backslash in it would add a further level,
// which is why "add" refuses one.
std::string KeyOf(const std::string& name) { return std::string(vx::kPluginRegistryKey) + "\\" + name; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string path = vx::RegistryFilePath();
  // Taken only as the first word. Both words are then removed, so the command is at args[0]
  // whether or not the option was given.
  if (args.size() >= 2 && args[0] == "--registry") {
    path = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  vx::RegistryFile reg;
  const auto status = reg.Load(path);
  // Stopping here also keeps a file that could not be read from being written over by Save()
  // below.
  if (status == vx::RegistryFile::LoadStatus::Error || status == vx::RegistryFile::LoadStatus::TooLarge) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::string command = args[0];
  if (command == "list" && args.size() == 1) {
    for (const auto& key : reg.Subkeys(vx::kPluginRegistryKey)) {
      const auto* program = reg.Find(KeyOf(key), "FILENAME");
      const auto* folder = reg.Find(KeyOf(key), "PATH");
      const auto* rights = reg.Find(KeyOf(key), "RIGHTS");
      // A registration with missing values is still listed: "?" stands for a missing text and 0
      // for missing rights.
      std::printf("%s\t%s/%s\trights 0x%X\n", key.c_str(), folder ? folder->text.c_str() : "?",
                  program ? program->text.c_str() : "?", rights ? rights->dword : 0);
    }
    return 0;
  }
  if (command == "remove" && args.size() == 2) {
    // An unknown key ends the run before Save(), so the file is not rewritten for nothing.
    if (!reg.DeleteKey(KeyOf(args[1]))) {
      std::fprintf(stderr, "%s is not registered\n", args[1].c_str());
      return 1;
    }
    return reg.Save(path) ? 0 : 1;
  }
  if (command != "add" || args.size() < 2) return Usage();
  const std::string key = args[1];
  // The default friendly name is the start of the key, cut so that it passes the length check
  // below. With the 10 characters named in that message, "VelmorantixSample" gives "Velmoranti".
  std::string program, friendly = key.substr(0, vx::kFriendlyNameChars);
  uint32_t rights = PI_RIGHT_LOCAL;
  // Options come in pairs of name and value, and a repeated option takes its last value. A lone
  // last word is not looked at here; the parity check after the loop catches it: "add K --program"
  // is 3 words, so the loop does not run and 3 % 2 leads to Usage().
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] == "--program") program = args[i + 1];
    else if (args[i] == "--friendly") friendly = args[i + 1];
    else if (args[i] == "--rights") rights = static_cast<uint32_t>(std::strtoul(args[i + 1].c_str(), nullptr, 0));
    else return Usage();
  }
  if (args.size() % 2 != 0) return Usage();
  // A plug-in reports its key name in one message: at most 55 characters.
  if (key.empty() || key.size() > kPiMaxStringChars || key.find('\\') != std::string::npos ||
      key.find(']') != std::string::npos) {
    std::fprintf(stderr, "the key name must have 1 to %zu characters and no \"\\\" or \"]\"\n", kPiMaxStringChars);
    return 1;
  }
  // Splits at the last slash: "/opt/tools/demo" gives folder "/opt/tools" and file "demo". "/demo"
  // has its slash at 0 and keeps "/" as folder, since the part before it would be empty. "/opt/"
  // names no file and is refused.
  const std::size_t slash = program.rfind('/');
  if (program.empty() || program[0] != '/' || slash == std::string::npos || slash + 1 == program.size()) {
    std::fprintf(stderr, "--program needs the program's absolute path\n");
    return 1;
  }
  const std::string folder = slash == 0 ? "/" : program.substr(0, slash);
  const std::string file = program.substr(slash + 1);
  if (friendly.empty() || friendly.size() > vx::kFriendlyNameChars || folder.size() > vx::kPluginPathChars ||
      file.size() > vx::kPluginFileNameChars) {
    std::fprintf(stderr, "friendly name: 1 to 10 characters; folder: at most 511; file name: at most 63\n");
    return 1;
  }
  const std::string k = KeyOf(key);
  // A refused string may leave the earlier ones set in memory, but returning before Save() keeps
  // the file as it was.
  if (!reg.SetString(k, "FRIENDLYNAME", friendly) || !reg.SetString(k, "PATH", folder) ||
      !reg.SetString(k, "FILENAME", file)) {
    std::fprintf(stderr, "names may not hold line breaks\n");
    return 1;
  }
  reg.SetDword(k, "RIGHTS", rights);
  if (!reg.Save(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
