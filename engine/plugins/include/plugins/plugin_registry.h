// The registered plug-ins: read from the registry file into g_PluginTable at
// start-up. Thread: the GUI thread, before the connection server starts.
#pragma once

#include <functional>
#include <string>

namespace vx {

class RegistryFile;

inline constexpr const char* kPluginRegistryKey = "HKCU\\SOFTWARE\\BROMAK AG\\VELMORANTIX\\PLUGIN";
// Limits of the registry values (characters, without the terminator).
inline constexpr std::size_t kFriendlyNameChars = 10;
inline constexpr std::size_t kPluginPathChars = 511;
inline constexpr std::size_t kPluginFileNameChars = 63;

// Asked for a new friendly name when one is taken already; gets the prompt
// text and returns the name entered (the windows show a dialog for it).
using FriendlyNameAsker = std::function<std::string(const std::string& prompt)>;

// Fills g_PluginTable and the registered slots from the plug-in key of reg.
// Invalid entries are reported and skipped; friendly names are made unique
// (asker, or "name~N" without one) and a changed name is written back into
// reg. Returns true when reg was changed (the caller saves it).
bool LoadPluginRegistry(RegistryFile& reg, const FriendlyNameAsker& asker = {});

// Reads the registry file, loads the table and saves the file when a
// friendly name changed.
void LoadPluginRegistryFile(const std::string& path, const FriendlyNameAsker& asker = {});

// The rights dialog's OK (GUI thread): every registered entry's Rights copied
// to the running higher slots of the same key name (plug-ins connected on
// their own), then
// written as "RIGHTS" into the subkeys of reg. A subkey gets the rights of
// the registered entry loaded from it (same key name) when its
// "FRIENDLYNAME" still names that entry; a subkey whose "FRIENDLYNAME" is no
// string is reported ("Pluginrights not written to registry.") and left
// alone, and subkeys not loaded are never given rights. Returns true when
// reg was changed.
void CopyRightsToConnectedSlots();
bool WritePluginRights(RegistryFile& reg);
// The same on the registry file (read, written back when changed). False
// when the file could not be read or written.
bool WritePluginRightsFile(const std::string& path);

}  // namespace vx
