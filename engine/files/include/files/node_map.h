// Node descriptions: up to 8 bytes for every node ID, as the user typed them
// (Windows-1252 bytes, carried unchanged), and the node map file that keeps
// them ("%u %s\r\n" lines, one per node ID).
//
// Tables: g_GlobalNodeMap (the node map file's), g_FileNodeMap (the replayed
// record file's), g_NodeAlias (the active one). Each is replaced whole and
// read as a copy, from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/locked_value.h"

namespace vx {

inline constexpr std::size_t kNodeDescriptionBytes = 8;
// One description: up to 8 bytes, NUL-terminated (9 bytes with the terminator).
using NodeDescription = std::array<char, kNodeDescriptionBytes + 1>;
using NodeMapTable = std::array<NodeDescription, 256>;

// Every node's description is its ID in decimal.
NodeMapTable DefaultNodeMap();

// The description of one entry: up to its terminator, never more than 8 bytes.
std::string_view NodeDescriptionText(const NodeDescription& d);
// Stores text cut to 8 bytes, terminated, the rest zeroed.
void SetNodeDescription(NodeDescription& d, std::string_view text);

// The node map file is read from its first 32,000 bytes.
inline constexpr std::size_t kNodeMapFileReadLimit = 32'000;

// Parses node map file text. True when all 256 lines are valid; dest then
// holds them. On false dest is untouched.
bool ParseNodeMapText(std::string_view text, NodeMapTable& dest);
// The file text of a table: 256 lines "%u %s\r\n".
std::string NodeMapFileText(const NodeMapTable& table);

// Reads the node map file into dest. dest always receives a complete table:
// the file's 256 descriptions (result true), or the defaults (false). An empty
// name or a file that cannot be read gives the defaults silently; a file that
// is corrupt also shows "Node map file corrupted or invalid format.\nUsing
// default values." through the host.
bool LoadNodeAliasFile(const std::string& path, NodeMapTable& dest);

// Writes the 256 lines (to a temporary file renamed over the target). False
// for an empty name or when the file cannot be written.
bool SaveNodeAliasFile(const std::string& path, const NodeMapTable& table);

}  // namespace vx

extern vx::LockedValue<vx::NodeMapTable> g_GlobalNodeMap;
extern vx::LockedValue<vx::NodeMapTable> g_FileNodeMap;
extern vx::LockedValue<vx::NodeMapTable> g_NodeAlias;
