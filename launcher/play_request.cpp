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

bool HandPlayRequest(HWND launcherWindow, int n) {
  const int32_t character = n;
  COPYDATASTRUCT data{};
  data.dwData = kPlayRequestTag;
  data.cbData = sizeof character;
  data.lpData = const_cast<int32_t*>(&character);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(launcherWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                             kHandOverTimeoutMs, &answer) != 0 &&
         answer == TRUE;
}

int ReadPlayRequest(const COPYDATASTRUCT* data) {
  if (!data || data->dwData != kPlayRequestTag || data->cbData != sizeof(int32_t) || !data->lpData) return 0;
  int32_t character = 0;
  memcpy(&character, data->lpData, sizeof character);
  return character >= 1 && character <= kMaxCharacters ? character : 0;
}

LRESULT Launcher::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_COPYDATA) {
    *handled = true;
    const int n = ReadPlayRequest(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (n == 0) return FALSE;
    // The sender waits for the answer: the start, which may show messages, comes after it.
    PostMessageW(hwnd, kPlayRequestMessage, static_cast<WPARAM>(n), 0);
    return TRUE;
  }
  if (message == kPlayRequestMessage) {
    *handled = true;
    PlayRequested(static_cast<int>(wParam));
    return 0;
  }
  return ui::Page::OnMessage(message, wParam, lParam, handled);
}

void Launcher::PlayRequested(int n) {
  const std::wstring problem = PlayCharacterProblem(n, settings.characterCount);
  if (!problem.empty()) {
    WriteLog(RefusedPlayLogLine(problem));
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
