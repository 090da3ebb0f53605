// The plug-in connection server: accepts plug-ins on the main socket for the
// program's life, gives each a slot with its own three sockets, answers
// their requests on one message thread per plug-in, and sends captured data
// to every connected plug-in according to its filter word.
//
// Threads:
//  - StartPluginConnectionServer / StopPluginConnectionServer, PIStartPlugin,
//    FinishPluginStart, StopPluginSlot: the GUI thread (tests: one
//    controlling thread). None of them waits for a plug-in, except
//    StopPluginConnectionServer at exit.
//  - The senders (SendElementToPlugIns, SendInfoToPlugIns,
//    FlushPlugInMessages, SendRawBlockToPlugIns of plugin_senders.h): the data
//    fetch thread. Element and info messages are collected while the block
//    is decoded and queued by FlushPlugInMessages, after the block's
//    "ParamsMutex" section (also done at the start of the next raw block and
//    by NotifyPluginsRunState on the same thread). Each running slot has a
//    bounded queue that its own feed thread writes to the data socket; the
//    fetch thread never waits for a plug-in. A full queue drops messages
//    (counted; the first drop of a connection is shown), and a plug-in whose
//    queue stays full for the data time-out is closed with
//    "Plugin: Communication error WRITE-Timeout (Data pipe)", as is one whose
//    single write takes that long.
//  - Only the process that owns the main socket (its lock file in the
//    private folder) serves plug-ins; another instance shows that once, and
//    its plug-in starts are refused.
//  - Every HP exchange of a running slot runs on that slot's control strand;
//    results come back through the host (PluginSlotChanged, ShowMessage,
//    RequestRunControl).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vx {

inline constexpr const char* kPluginConnectionEvent = "PluginConnection";
inline constexpr const char* kPluginConnectionFinishedEvent = "PluginConnectionThreadFinished";

// Starts the connection thread (the named events are created when missing).
// False when it runs already, or when its thread cannot be had: that is
// shown ("Not enough memory"), no plug-in is served and the program goes on.
bool StartPluginConnectionServer();
// Exit: stops the connection thread (ends within about one wait step),
// tells every running plug-in that the analyzer closes, closes every slot
// and joins all plug-in threads.
void StopPluginConnectionServer();

// The thread procedures.
void PluginConnectionThread();
void PlugInMsgThread(int slot);
// Shows a data-socket error (the host queues it; the caller never waits).
void PlugInErrorBoxThread(std::string text);

// A completed PAC element (the decoder's current element, with its data)
// and the time mark of an unknown-element sequence: declared in
// plugin_senders.h (engine-private):
//   void SendElementToPlugIns(const S_APE_ELEMENT& element);
//   void SendInfoToPlugIns(uint64_t time);
// The time mark with its time in two halves.
void SendInfoToPlugIns(uint32_t timeLow, uint32_t timeHigh);
// Sends the element and info messages collected on this thread.
void FlushPlugInMessages();

// Starts the selected plug-in's program (argv [path, "/L"]) when its slot is
// a registered one that is not running. False when it was not started (the
// error is shown).
bool PIStartPlugin();
// After "PluginConnection" was set for a start: ends the start; a running
// slot is sent the run state. True when the started plug-in's slot runs.
bool FinishPluginStart();
// The user's stop of a running plug-in: no more data at once; the close
// notification and the closing run on the slot's strand.
void StopPluginSlot(int slot);
// Data messages dropped on the slot's current (or last) connection because
// the plug-in did not read them in time. Any thread.
uint64_t PluginDroppedMessages(int slot);
// Queues a job on a running slot's control strand; false when the slot has none.
bool PostToSlotStrand(int slot, std::function<void()> job);

// Tells every running plug-in the run state (RUN_IDLE, RUN_ONLINE,
// RUN_SIMULATION): the connect and the run's end. First sends the element
// messages collected on the calling thread, then queues the notification
// on each running slot's control strand and returns; it never waits for a
// plug-in.
// Locks: the plug-in session lock, briefly per slot. The collected messages
// are written to the plug-ins' data sockets, so it is never called while
// ParamsMutex is held. Threads: the GUI thread (connect) and the data fetch
// thread (run end).
void NotifyPluginsRunState(uint32_t state);

}  // namespace vx
