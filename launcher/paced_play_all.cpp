// "Play all" one character after another: the wait between two starts. It runs off the window's
// thread like the platform waits, so the window answers; the passes on the window's thread
// decide when it is over.

#include "launcher/launcher_page.h"
#include "launcher/paced_start.h"
#include "launcher/pumped_wait.h"
#include "launcher/window_scan.h"
#include "shared/handles.h"
#include "shared/log.h"

using namespace shared;

namespace launcher {

namespace {

// A pass ends every wait at the cap at the latest. The bound is for passes held up (a nested
// wait on the platform) and for a wait that runs on this thread because no thread could be
// started; it lies well past the cap, so that it never comes before a pass that is on time.
constexpr DWORD kPacedWaitBoundMs = static_cast<DWORD>(kPacedStartCapMs + 60000);

std::wstring Character(int n) { return L"character " + std::to_wstring(n); }

}  // namespace

bool Launcher::WaitForPacedStart(int previous, uint64_t previousStartedAt, int next) {
  UniqueHandle due(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Without an event nothing could end the wait: the next start goes ahead unpaced.
  if (!due) return true;
  pacedWait = PacedWait{next, previous, previousStartedAt, false, false, due.Get()};
  const std::wstring previousStatus = statusText;
  statusText = PacedWaitStatus(settings.names[next], settings.names[previous]);
  Relayout();
  WriteLog(Character(next) + L" starts when " + Character(previous) + L"'s game is up");

  const HANDLE event = due.Get();
  RunWhilePumping([event] { WaitForSingleObject(event, kPacedWaitBoundMs); });

  if (!pacedWait.over) WriteLog(Character(next) + L" starts now: the wait for " + Character(previous) + L" ran out");
  const bool left = pacedWait.left;
  const std::wstring waitStatus = PacedWaitStatus(settings.names[next], settings.names[previous]);
  pacedWait = PacedWait{};
  if (left) {
    WriteLog(L"the paced start of " + Character(next) + L" was left: nobody new starts");
    if (statusText == waitStatus) {
      statusText = previousStatus;
      Relayout();
    }
  }
  return !left;
}

void Launcher::CheckPacedStart(uint64_t now) {
  if (!PacedWaitUnderWay() || pacedWait.over) return;
  const CharacterState& s = characters[pacedWait.previous];
  PreviousStart previous;
  previous.startedAt = pacedWait.previousStartedAt;
  previous.windowUp = s.gameProcessId != 0 && FindGameWindow(s.gameProcessId) != nullptr;
  previous.failed = DisplayStateOf(s) == DisplayState::Idle;
  const PaceVerdict verdict = NextStartVerdict(previous, now);
  if (verdict == PaceVerdict::Wait) {
    // The pass may have put its own news on the status line; who is next stays in view.
    const std::wstring waitStatus = PacedWaitStatus(settings.names[pacedWait.next], settings.names[pacedWait.previous]);
    if (statusText != waitStatus) {
      statusText = waitStatus;
      Relayout();
    }
    return;
  }
  WriteLog(Character(pacedWait.next) + L" starts now: " + Character(pacedWait.previous) + L"'s " +
           PaceVerdictReason(verdict));
  pacedWait.over = true;
  SetEvent(pacedWait.due);
}

void Launcher::LeavePacedWait() {
  if (!PacedWaitUnderWay() || pacedWait.over) return;
  pacedWait.over = true;
  pacedWait.left = true;
  SetEvent(pacedWait.due);
}

}  // namespace launcher
