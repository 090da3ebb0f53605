// The nine events of the adapter's hardware trigger, in the order of the
// settings' HwEventEnable and of the hardware trigger dialog's list: their
// names, their bit in the node masks (HwIdMask) and the caption of the node
// selection button.
//
// Events 0 to 5 select nodes: their bit is set in the mask of every node ID
// selected for them. Events 6 to 8 have no node selection: their bit lives
// in the mask of node ID 0 and follows their "enable" switch.
//
// Thread: pure constants.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/parameters.h"

namespace vx {

inline constexpr int kHwNodeEventCount = 6;  // events 0..5 select nodes

inline constexpr std::array<std::string_view, kHwEventCount> g_HwTriggerEventNames = {
    "PAC (DID)", "ACK", "NAK", "FBE", "ITT", "TIMEOUT (Qualifier)", "RECON", "UNKNOWN", "ALERTBURSTERROR"};

inline constexpr std::array<uint16_t, kHwEventCount> g_HwTriggerEventBits = {
    0x02, 0x04, 0x08, 0x10, 0x20, 0x40,  // in the masks of the selected node IDs
    0x01, 0x02, 0x04};                   // in the mask of node ID 0

// Caption of the node selection button; empty for the events without one.
inline constexpr std::array<std::string_view, kHwEventCount> kHwTriggerNodeButtons = {
    "DID...", "SID...", "SID...", "DID...", "DID...", "NID...", "", "", ""};

constexpr bool HwEventSelectsNodes(int event) { return event >= 0 && event < kHwNodeEventCount; }

}  // namespace vx
