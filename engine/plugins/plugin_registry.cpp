/*
 * Loads the registered plug-ins from a registry file into the plug-in tables and writes their
 * rights back. Loading checks each subkey, makes its friendly name unique among the entries
 * already loaded, fills the next table slot and then raises the counts. Both directions report
 * whether registry data changed, so the file is saved only when needed. Before a write, the rights
 * also go to connected copies of an entry, which sit in the slots after the registered ones.
 */
#include "plugins/plugin_registry.h"

#include "core/host.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_texts.h"
#include "platform/byte_order.h"
#include "platform/registry_file.h"

#include <algorithm>

namespace vx {

namespace {

std::string FormatText(const char* format, const std::string& arg) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    // At the end of the text p[1] is the closing NUL, so a last percent sign is simply copied.
    if (p[0] == '%' && p[1] == 's') {
      out += arg;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void ShowRegistryBox(std::string text, const char* caption) {
  MessageBoxRequest box;
  box.text = std::move(text);
  box.caption = caption;
  box.icon = BoxIcon::Warning;
  box.owner = kMainWindow;
  Host().ShowMessage(std::move(box));
}

// Null stands for a missing value, a wrong type or a text over maxChars, so the caller needs one
// check for all three.
const RegValue* StringValue(const RegistryFile& reg, const std::string& key, const char* name, std::size_t maxChars) {
  const RegValue* v = reg.Find(key, name);
  if (!v || v->type != RegType::String || v->text.size() > maxChars) return nullptr;
  return v;
}

std::string TrimLeft(std::string s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : s.substr(first);
}

bool NameTaken(const std::string& name, int loaded) {
  for (int i = 0; i < loaded; ++i) {
    if (NamesEqual(BoundedText(g_PluginTable[i].FriendlyName, sizeof g_PluginTable[i].FriendlyName), name)) return true;
  }
  return false;
}

// Repeats until no loaded entry has the name; an entered name is checked too. After 100 questions,
// or on a blank answer, the numbered form is used. The number grows each round and is added to the
// last name tried: "A" becomes "A~2" and, if that is taken as well, "A~2~3".
std::string UniqueFriendlyName(std::string name, int loaded, const FriendlyNameAsker& asker) {
  for (int attempt = 0; NameTaken(name, loaded); ++attempt) {
    std::string entered;
    if (asker && attempt < 100) entered = TrimLeft(asker(FormatText(pitext::kNameExists, name)));
    if (entered.empty()) {
      // Without an answer: a numbered form of the name.
      const std::string suffix = "~" + std::to_string(attempt + 2);
      // The name is cut before the suffix is added; a cut afterwards could remove the suffix and
      // give the taken name again.
      entered = name.substr(0, kFriendlyNameChars - suffix.size()) + suffix;
    }
    name = entered.substr(0, kFriendlyNameChars);
  }
  return name;
}

}  // namespace

// A bad subkey or a full table is shown and skipped, and the loop goes on. Entries are added
// behind those already counted; nothing is cleared here.
bool LoadPluginRegistry(RegistryFile& reg, const FriendlyNameAsker& asker) {
  bool changed = false;
  for (const std::string& subkey : reg.Subkeys(kPluginRegistryKey)) {
    const std::string key = std::string(kPluginRegistryKey) + "\\" + subkey;
    const RegValue* friendly = StringValue(reg, key, "FRIENDLYNAME", kFriendlyNameChars);
    const RegValue* path = StringValue(reg, key, "PATH", kPluginPathChars);
    const RegValue* file = StringValue(reg, key, "FILENAME", kPluginFileNameChars);
    const RegValue* rights = reg.Find(key, "RIGHTS");
    if (!friendly || !path || !file || !rights || rights->type != RegType::Dword ||
        subkey.size() > kPluginKeyNameChars) {
      ShowRegistryBox(FormatText(pitext::kRegistryInvalid, subkey), "Error");
      continue;
    }
    const int loaded = g_PluginCount.load();
    const std::string name = UniqueFriendlyName(friendly->text, loaded, asker);
    if (name != friendly->text) {
      // Stored back so that the next load finds the unique name and need not ask again.
      reg.SetString(key, "FRIENDLYNAME", name);
      changed = true;
    }
    if (loaded >= static_cast<int>(kMaxPlugins)) {
      ShowRegistryBox(pitext::kMaxPlugins, "Warning");
      continue;
    }
    S_PLUGIN_ENTRY& entry = g_PluginTable[loaded];
    entry = S_PLUGIN_ENTRY{};
    CopyTableText(entry.FriendlyName, name);
    CopyTableText(entry.KeyName, subkey);
    CopyTableText(entry.FileName, file->text);
    std::string full = path->text;
    // A PATH of "/opt/a" or "/opt/a/" with the file "b" gives "/opt/a/b" both times.
    if (full.empty() || full.back() != '/') full += '/';
    CopyTableText(entry.Path, full + file->text);
    SetPluginRights(loaded, rights->dword);
    auto& slot = g_PluginRuntime[loaded];
    CopyTableText(slot.KeyName, subkey);
    slot.Local.store(1);
    // Raised once the entry is complete, because other code walks the table up to this count. The
    // runtime count may already be higher through connected slots, so it is raised but not
    // lowered.
    g_PluginCount.store(static_cast<uint16_t>(loaded + 1));
    if (g_wPluginRuntimeCount.load() < loaded + 1) g_wPluginRuntimeCount.store(static_cast<uint16_t>(loaded + 1));
  }
  return changed;
}

// A plug-in that connected by itself runs in a slot past the registered ones, with the same
// KeyName and its own copy of the rights. A change to the registered entry reaches it through this
// function.
void CopyRightsToConnectedSlots() {
  const std::size_t count = std::min<std::size_t>(g_PluginCount.load(), kMaxPlugins);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = BoundedText(g_PluginRuntime[i].KeyName, sizeof g_PluginRuntime[i].KeyName);
    for (std::size_t slot = count; slot < kMaxPlugins; ++slot) {
      // A free slot's key name may be being written by the connection
      // thread; it takes the entry's rights afresh when it is given out.
      if (g_PluginRuntime[slot].Running.load() != 1) continue;
      if (NamesEqual(BoundedText(g_PluginRuntime[slot].KeyName, sizeof g_PluginRuntime[slot].KeyName), key))
        SetPluginRights(slot, PluginRights(i));
    }
  }
}

bool WritePluginRights(RegistryFile& reg) {
  bool changed = false;
  const std::size_t count = std::min<std::size_t>(g_PluginCount.load(), kMaxPlugins);
  for (const std::string& subkey : reg.Subkeys(kPluginRegistryKey)) {
    const std::string key = std::string(kPluginRegistryKey) + "\\" + subkey;
    const RegValue* friendly = reg.Find(key, "FRIENDLYNAME");
    if (!friendly || friendly->type != RegType::String) {
      ShowRegistryBox(pitext::kRightsNotWritten, "Warning");
      continue;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const S_PLUGIN_ENTRY& entry = g_PluginTable[i];
      // Both names must match, so a subkey that now holds a different friendly name does not get
      // this entry's rights.
      if (!NamesEqual(BoundedText(entry.KeyName, sizeof entry.KeyName), subkey) ||
          !NamesEqual(BoundedText(entry.FriendlyName, sizeof entry.FriendlyName), friendly->text))
        continue;
      const uint32_t rights = PluginRights(i);
      const RegValue* old = reg.Find(key, "RIGHTS");
      if (!old || old->type != RegType::Dword || old->dword != rights) {
        reg.SetDword(key, "RIGHTS", rights);
        changed = true;
      }
    }
  }
  return changed;
}

// True also when nothing had changed. A file that exists but does not load gives false and is left
// as it is. Connected slots get their rights first, so they have them even if the file fails.
bool WritePluginRightsFile(const std::string& path) {
  CopyRightsToConnectedSlots();
  RegistryFile reg;
  const auto status = reg.Load(path);
  if (status == RegistryFile::LoadStatus::Missing) return true;  // nothing registered there
  if (status != RegistryFile::LoadStatus::Ok) return false;
  return !WritePluginRights(reg) || reg.Save(path);
}

void LoadPluginRegistryFile(const std::string& path, const FriendlyNameAsker& asker) {
  RegistryFile reg;
  if (reg.Load(path) != RegistryFile::LoadStatus::Ok) return;
  if (LoadPluginRegistry(reg, asker)) reg.Save(path);
}

}  // namespace vx
