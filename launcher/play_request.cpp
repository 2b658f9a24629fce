#include "launcher/play_request.h"

#include <cstdint>
#include <vector>

#include "launcher/character_state.h"
#include "launcher/launcher_page.h"
#include "launcher/launch_options.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "ui/page.h"

using namespace shared;

namespace launcher {

namespace {

// Marks the launcher's own requests among whatever else may come as WM_COPYDATA.
constexpr ULONG_PTR kPlayRequestTag = 0x56445031;  // "VDP1"
// The answers of the launcher's window to a request: TRUE (taken) as a plain window answers
// a WM_COPYDATA it handled, and a value of its own for a request it could not carry out.
constexpr LRESULT kAnswerStarting = TRUE;
constexpr LRESULT kAnswerRefused = 2;
// The request as it travels: its kind, the number asked for and why it was refused.
struct HandedPlay {
  int32_t kind = 0;
  int32_t character = 0;
  int32_t refusal = 0;
};
// The sender waits no longer for the running launcher than this.
constexpr UINT kHandOverTimeoutMs = 5000;

// The user's SID of the process's token, as bytes; empty when it cannot be read.
std::vector<BYTE> TokenUserOf(HANDLE process) {
  UniqueHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, token.Put())) return {};
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

bool SameUserAndSession(DWORD processId) {
  DWORD ownSession = 0;
  DWORD theirSession = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &ownSession) || !ProcessIdToSessionId(processId, &theirSession) ||
      ownSession != theirSession) {
    return false;
  }
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  const std::vector<BYTE> own = TokenUserOf(GetCurrentProcess());
  return !own.empty() && own == TokenUserOf(process.Get());
}

}  // namespace

HWND FindOwnLauncherWindow() {
  HWND window = FindWindowW(ui::kPageClassName, kLauncherTitle);
  if (!window) return nullptr;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId != 0 && SameUserAndSession(processId) ? window : nullptr;
}

HandOverAnswer HandPlayRequest(HWND launcherWindow, const PlayRequest& play) {
  const HandedPlay handed{static_cast<int32_t>(play.kind), play.character, static_cast<int32_t>(play.refusal)};
  COPYDATASTRUCT data{};
  data.dwData = kPlayRequestTag;
  data.cbData = sizeof handed;
  data.lpData = const_cast<HandedPlay*>(&handed);
  // This start came from the player (a shortcut, the jump list): the running launcher may then
  // put a playing character's game window in front, as its button would.
  DWORD launcherProcess = 0;
  GetWindowThreadProcessId(launcherWindow, &launcherProcess);
  if (launcherProcess != 0) AllowSetForegroundWindow(launcherProcess);
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(launcherWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                          kHandOverTimeoutMs, &answer) == 0) {
    return HandOverAnswer::NotTaken;
  }
  if (answer == static_cast<DWORD_PTR>(kAnswerStarting)) return HandOverAnswer::Starting;
  if (answer == static_cast<DWORD_PTR>(kAnswerRefused)) return HandOverAnswer::Refused;
  return HandOverAnswer::NotTaken;
}

PlayRequest ReadPlayRequest(const COPYDATASTRUCT* data) {
  if (!data || data->dwData != kPlayRequestTag || data->cbData != sizeof(HandedPlay) || !data->lpData) return {};
  HandedPlay handed;
  memcpy(&handed, data->lpData, sizeof handed);
  // Whatever else came is no request: a number out of what a command line can ask, an
  // unknown kind or refusal.
  if (handed.kind == static_cast<int32_t>(PlayRequest::Kind::Character) && handed.character >= 0 &&
      handed.character <= kMostPlayNumber && handed.refusal == 0) {
    return {PlayRequest::Kind::Character, handed.character, PlayRefusal::None, L""};
  }
  if (handed.kind == static_cast<int32_t>(PlayRequest::Kind::Refused) && handed.character == 0 &&
      (handed.refusal == static_cast<int32_t>(PlayRefusal::NoNumber) ||
       handed.refusal == static_cast<int32_t>(PlayRefusal::MoreThanOnce))) {
    return {PlayRequest::Kind::Refused, 0, static_cast<PlayRefusal>(handed.refusal), L""};
  }
  return {};
}

LRESULT Launcher::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_COPYDATA) {
    *handled = true;
    const PlayRequest play = ReadPlayRequest(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (play.kind == PlayRequest::Kind::None) return FALSE;
    if (RefuseUnusablePlay(play)) return kAnswerRefused;
    // The sender waits for the answer: the start, which may show messages, comes after it.
    PostMessageW(hwnd, kPlayRequestMessage, static_cast<WPARAM>(play.character), 0);
    return kAnswerStarting;
  }
  if (message == kUpdateCheckDoneMessage) {
    *handled = true;
    UpdateCheckDone(lParam);
    return 0;
  }
  if (HandleTrayMessage(message, wParam, lParam)) {
    *handled = true;
    return 0;
  }
  if (message == kPlayRequestMessage) {
    *handled = true;
    PlayRequested(static_cast<int>(wParam));
    return 0;
  }
  if (message == WM_HOTKEY) {
    *handled = true;
    CharacterKeyPressed(SlotOfHotKeyId(static_cast<int>(wParam)));
    return 0;
  }
  return ui::Page::OnMessage(message, wParam, lParam, handled);
}

bool Launcher::RefuseUnusablePlay(const PlayRequest& play) {
  const std::wstring status = UnusablePlayStatus(play, settings.characterCount);
  if (status.empty()) return false;
  std::wstring problem = play.problem;
  if (problem.empty()) {
    problem = play.kind == PlayRequest::Kind::Character ? PlayCharacterProblem(play.character, settings.characterCount)
                                                         : L"the request handed over names no character number";
  }
  WriteLog(RefusedPlayLogLine(problem));
  statusText = status;
  Relayout();
  return true;
}

void Launcher::PlayRequested(int n) {
  if (!PlayCharacterProblem(n, settings.characterCount).empty()) {
    RefuseUnusablePlay({PlayRequest::Kind::Character, n, PlayRefusal::None, L""});
    return;
  }
  // As a click would: while a start or another wait is under way, it starts nobody.
  if (WaitUnderWay() || PacedWaitUnderWay()) {
    WriteLog(L"--play " + std::to_wstring(n) + L" came while a start was under way; nobody is started");
    return;
  }
  WriteLog(L"--play " + std::to_wstring(n) + L": starting character " + std::to_wstring(n));
  OnButton(kCharacterButtonBase + n);
}

}  // namespace launcher
