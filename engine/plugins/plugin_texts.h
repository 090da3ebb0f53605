// Engine-private: not on the include path of the windows.
// The fixed texts of the plug-in interface's message boxes.
#pragma once

namespace vx::pitext {

// Holds the wording of the plug-in message boxes as compile-time strings, grouped by the stage at
// which they are shown: waiting, control sockets, data socket, connection server, registry and
// start. Most are complete sentences that can be shown as they stand. Those with %lu or %s are
// printf formats and must be run through a formatter with matching arguments first. Being inline
// constexpr, each constant is one object shared by every source file that includes the header.
inline constexpr const char* kWaitForPlugin = "Wait for plugin...";
inline constexpr const char* kPluginStarting = "Plugin is starting...";

// Control sockets.
inline constexpr const char* kControlPipeError = "Plugin: Control pipe error (%lu)";
inline constexpr const char* kWriteTimeout = "Plugin: Communication error WRITE-Timeout";
inline constexpr const char* kWrite3 = "Plugin: Communication error WRITE3 (Control pipe)";
inline constexpr const char* kWrite2 = "Plugin: Communication error WRITE2 (Control pipe)";
// The %lu takes an unsigned long, so an error code of another integer type has to be cast before
// it is passed. kReadTimeout has no placeholder and takes no argument.
inline constexpr const char* kRead = "Plugin: Communication error READ (%lu)";
inline constexpr const char* kReadTimeout = "Plugin: Communication error READ-Timeout";
inline constexpr const char* kResponseType = "Plugin: Communication error (RESPONSE TYPE)";
inline constexpr const char* kResponseId = "Plugin: Communication error (RESPONSE ID)";
inline constexpr const char* kPhRead = "Plugin: Communication error PH-READ (%lu)";

// Data socket (shown by the caller).
inline constexpr const char* kDataHandleInvalid = "Plugin: Handle invalid (Data pipe)";
// Here the number follows the text without parentheses, unlike in kControlPipeError: code 109
// gives "Plugin: Data pipe error 109".
inline constexpr const char* kDataPipeError = "Plugin: Data pipe error %lu";
// Differs from kWriteTimeout only in the "(Data pipe)" ending, which is all that tells the reader
// which socket timed out.
inline constexpr const char* kDataWriteTimeout = "Plugin: Communication error WRITE-Timeout (Data pipe)";
inline constexpr const char* kDataWrite3 = "Plugin: Communication error WRITE3 (Data pipe)";
inline constexpr const char* kDataWrite2 = "Plugin: Communication error WRITE2 (Data pipe)";

// Connection server.
// What could not be had is said first ("Not enough memory", or a thread
// that could not be started), these on the line after it.
inline constexpr const char* kServerNotStarted = "Plugin connection server not started";
inline constexpr const char* kServerStopped = "Plugin connection server stopped";
inline constexpr const char* kSessionClosed = "Plugin connection closed";
inline constexpr const char* kMessageNotSent = "Plugin message not sent";
inline constexpr const char* kMainPipeError = "Plugin: Pipe error (Main Control pipe)";
inline constexpr const char* kConnectionFailedMain = "Plugin: Connection failed (Mainpipe)";
inline constexpr const char* kPipeErrorHp = "Plugin: Pipe error (Control pipe HP)";
inline constexpr const char* kPipeErrorPh = "Plugin: Pipe error (Control pipe PH)";
inline constexpr const char* kPipeErrorData = "Plugin: Pipe error (Data pipe)";
inline constexpr const char* kErrorQueryName = "Plugin: Error PI_CMSG_QUERY_HP/PI_SUB_NAME";
inline constexpr const char* kNameMismatch = "Plugin: Name mismatch";
inline constexpr const char* kErrorNames = "Plugin: Error PI_CMSG_NOTIFY_HP/PI_SUB_CPIPE_xx/PI_SUB_DPIPE";
inline constexpr const char* kConnectionFailedControl = "Plugin: Connection failed (Control pipe)";
inline constexpr const char* kInterfaceOpen = "Plugin: Interface error (Open)";
inline constexpr const char* kInterfaceClose = "Plugin: Interface error (Close)";
inline constexpr const char* kInterfaceQuery = "Plugin: Interface error (Query)";
inline constexpr const char* kInterfaceQueryFilter = "Plugin: Interface error (Query Filter)";
inline constexpr const char* kInterfaceNotify = "Plugin: Interface error (Notify)";
inline constexpr const char* kErrorOpen = "Plugin: Error PI_CMSG_NOTIFY_HP/PI_SUB_OPEN";
// The trailing space belongs to the text, so something appended to it needs no separator of its
// own.
inline constexpr const char* kErrorFilter = "Plugin: Error PI_CMSG_QUERY_HP/PI_SUB_FILTER ";

// Registry and start.
inline constexpr const char* kRegistryInvalid = "Registry entries of plugin\n%s\nmissing or invalid";
// Takes one string, the rejected name. Because the name is an argument and not part of the format,
// a percent sign in it is printed as it is. The name "Trace" gives: Plugin name "Trace" exists.
// The request for a new name follows on the next line.
inline constexpr const char* kNameExists = "Plugin name \"%s\" exists.\nEnter a new name. Plugin names must be unique.";
inline constexpr const char* kMaxPlugins = "Max. number of plugins exceeded";
inline constexpr const char* kRightsNotWritten = "Pluginrights not written to registry.";
inline constexpr const char* kStartError = "Error %lu during start of plugin process occurred";

}  // namespace vx::pitext
