/*
 * Prints what the engine reports to standard error, holding m_ for each print so that lines from
 * different threads do not mix. No call waits for a user, so the thread that asks gets its answer
 * at once.
 */
#include "console_host.h"

#include <cstdio>

#include "acquisition/data_fetch.h"

namespace vx {

void ConsoleHost::Post(uint32_t message, uint32_t wParam, int64_t lParam) {
  PostConsumed(message);
  if (message != WM_ERROR_BOX && message != WM_ERROR_BOX_PARAM) return;
  // An error the gate does not admit is dropped unprinted. Each successful TryOpen needs the Close
  // below.
  if (!errorGate_.TryOpen(wParam)) return;
  {
    std::lock_guard lock(m_);
    std::fprintf(stderr, "Error: %s\n", ErrorBoxText(message, wParam, lParam).c_str());
  }
  errorGate_.Close();
}

std::string ConsoleLine(const std::string& caption, const std::string& text) {
  return caption.empty() ? text : caption + ": " + text;
}

void ConsoleHost::ShowMessage(MessageBoxRequest request) {
  std::lock_guard lock(m_);
  std::fprintf(stderr, "%s\n", ConsoleLine(request.caption, request.text).c_str());
}

BoxAnswer ConsoleHost::Ask(MessageBoxRequest request, BoxButtons buttons) {
  std::lock_guard lock(m_);
  // Without anyone to ask: keep warnings coming, decline everything else.
  const BoxAnswer answer = buttons == BoxButtons::Ok ? BoxAnswer::Ok
                           : request.icon == BoxIcon::Warning ? BoxAnswer::Yes
                                                              : BoxAnswer::No;
  std::fprintf(stderr, "%s [%s]\n", ConsoleLine(request.caption, request.text).c_str(),
               answer == BoxAnswer::Yes ? "Yes" : answer == BoxAnswer::Ok ? "OK" : "No");
  return answer;
}

InfoToken ConsoleHost::ShowInfo(OwnerToken, std::string text) {
  std::lock_guard lock(m_);
  std::fprintf(stderr, "%s\n", text.c_str());
  // One token serves all, since SetInfoText and HideInfo ignore it.
  return 1;
}

void ConsoleHost::SetInfoText(InfoToken, std::string text) {
  std::lock_guard lock(m_);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleHost::RunFinished() {
  std::lock_guard lock(m_);
  std::fprintf(stderr, "Run finished.\n");
}

void ConsoleHost::RequestRunControl(RunControlRequest request) {
  {
    std::lock_guard lock(m_);
    std::fprintf(stderr, "Plug-in in slot %d asks to start or stop capture.\n", request.slot);
  }
  // A request can end a running capture but not start one. The lock is released first, because m_
  // is not recursive and a print from within the stop would deadlock.
  if (DataFetchActive()) RequestDataFetchStop();
}

}  // namespace vx
