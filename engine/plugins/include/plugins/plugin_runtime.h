// The registered plug-ins and the connection slots.
//
// Slot i below g_PluginCount always belongs to registered plug-in i of
// g_PluginTable; higher slots go to plug-ins that connected on their own and
// carry a copy of the matching entry at their own index.
//
// Threads: the table is filled on the GUI thread at start-up before the
// connection server starts; afterwards only Rights change (read and written
// through PluginRights / SetPluginRights), and the connection thread writes
// the entry of a higher slot while that slot is free, before it runs (readers
// on other threads look at it only after PluginSlotChanged). Slot flags and the filter are
// atomics written by the connection thread, the message threads, the control
// strands and the data fetch thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::size_t kMaxPlugins = 32;
// Subkey names are at most 63 characters; the table keeps them whole.
inline constexpr std::size_t kPluginKeyNameChars = 63;

// Rights bits.
inline constexpr uint32_t PI_RIGHT_LOCAL = 0x1;          // "Local (L)": the analyzer may start it
inline constexpr uint32_t PI_RIGHT_STANDALONE = 0x2;     // "Standalone/Remote (R)": may connect on its own
inline constexpr uint32_t PI_RIGHT_TOGGLE_LOCAL = 0x4;   // "Allow toggle hostmode local (m)"
inline constexpr uint32_t PI_RIGHT_TOGGLE_REMOTE = 0x8;  // "Allow toggle hostmode remote (m)"

struct S_PLUGIN_ENTRY {
  char FriendlyName[16] = {};                // at most 10 characters, unique ignoring case
  char KeyName[kPluginKeyNameChars + 1] = {};
  char FileName[64] = {};                    // "FILENAME", at most 63 characters
  char Path[512 + 64] = {};                  // "PATH" + "/" + "FILENAME"
  uint32_t Rights = 0;
};

struct S_PLUGIN_RUNTIME {
  char KeyName[kPluginKeyNameChars + 1] = {};  // written only while the slot is free
  std::atomic<uint32_t> Local{0};    // 1: the slot of a registered plug-in
  std::atomic<uint32_t> Running{0};  // 1 while the connection is established
  std::atomic<uint32_t> Closing{0};  // 1 while the connection is being closed: no data
  std::atomic<uint32_t> Filter{0};   // the plug-in's filter word
};

extern S_PLUGIN_ENTRY g_PluginTable[kMaxPlugins];
extern S_PLUGIN_RUNTIME g_PluginRuntime[kMaxPlugins];
extern std::atomic<uint16_t> g_PluginCount;
extern std::atomic<uint16_t> g_wPluginRuntimeCount;
extern std::atomic<uint16_t> g_SelectedPlugin;
extern std::atomic<uint32_t> g_PluginStarting;       // 1 while the analyzer starts a plug-in
extern std::atomic<uint32_t> g_bStopPluginConnection;
extern std::atomic<uint16_t> g_wPipeCounter;
// The last data-socket error text of each slot (written by the data fetch thread).
extern char g_szPlugInErrors[kMaxPlugins][128];

namespace vx {

// Fills a text field of the tables: cut to the field, the rest zero.
template <std::size_t N>
void CopyTableText(char (&dst)[N], std::string_view text) {
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), std::min(text.size(), N - 1));
}

uint32_t PluginRights(std::size_t index);
void SetPluginRights(std::size_t index, uint32_t rights);

// Empties the table and the slots (start-up state; tests).
void ResetPluginTables();

}  // namespace vx
