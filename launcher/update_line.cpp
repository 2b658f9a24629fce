// The launcher page's side of new versions: the look on a thread of its own, the line that says
// a version is ready, "What's new" and "Update now".

#include <memory>
#include <thread>

#include "launcher/launcher_page.h"
#include "launcher/update/update_check.h"
#include "shared/log.h"
#include "shared/text.h"
#include "ui/message_page.h"

using namespace shared;

namespace launcher {

namespace {

// What the look's thread hands to the window: the window owns it once the message arrives.
struct UpdateCheckOutcome {
  UpdateCheckResult result;
  HeldSetup setup;
};

}  // namespace

bool Launcher::AnyCharacterStarting() const {
  if (WaitUnderWay() || PacedWaitUnderWay()) return true;
  for (int n = 1; n <= kMaxCharacters; ++n) {
    if (characters[n].gameProcessId == 0 && characters[n].startDeadline != 0) return true;
  }
  return false;
}

void Launcher::LookForUpdateWhenDue(uint64_t now) {
  const UpdateCheckMoment moment{now, settings.checkForUpdates, AnyCharacterStarting()};
  if (!UpdateCheckDue(updateSchedule, moment)) return;
  updateSchedule.underWay = true;
  updateSchedule.nextCheck = now + kUpdateCheckIntervalMs;
  const UpdateSource source = updateSource ? updateSource() : BuiltInUpdateSource();
  const std::string refused = ReadRefusedUpdateVersion();
  const HWND window = hwnd;
  // The look shares nothing with the window but what it posts; a launcher closed meanwhile
  // leaves its download to the next look, which removes it.
  std::thread([source, refused, window] {
    auto outcome = std::make_unique<UpdateCheckOutcome>();
    RemoveLeftoverSetups(source.downloadFolder);
    outcome->result = CheckForUpdate(source, UtcClockSeconds(), refused, &outcome->setup);
    if (PostMessageW(window, kUpdateCheckDoneMessage, 0, reinterpret_cast<LPARAM>(outcome.get()))) {
      outcome.release();  // the window owns it now
    } else {
      RemoveHeldSetup(outcome->setup);
    }
  }).detach();
}

void Launcher::UpdateCheckDone(LPARAM outcomeParam) {
  std::unique_ptr<UpdateCheckOutcome> outcome(reinterpret_cast<UpdateCheckOutcome*>(outcomeParam));
  updateSchedule.underWay = false;
  if (!outcome->result.ready) return;
  readyUpdate = std::move(outcome->setup);
  updateSchedule.versionReady = true;
  Relayout();
}

void Launcher::ShowWhatsNew() {
  if (!updateSchedule.versionReady) return;
  ui::ShowMessage(hwnd, L"What's new in version " + readyUpdate.version, readyUpdate.notes, {L"OK"}, false);
}

void Launcher::UpdateNow() {
  if (!updateSchedule.versionReady) return;
  bool cancelled = false;
  const std::string problem = StartHeldSetup(readyUpdate, &cancelled);
  if (!problem.empty()) {
    WriteLog(L"update to version " + readyUpdate.version + L" did not start: " + Utf8ToWideReplacing(problem));
    if (cancelled) {
      statusText = L"The update did not start: Windows asked for permission and it was not given.";
    } else {
      // What is held can no longer be trusted to be what was checked: the next look fetches it again.
      RemoveHeldSetup(readyUpdate);
      updateSchedule.versionReady = false;
      statusText = L"The update could not start. The launcher will look again later.";
    }
    Relayout();
    return;
  }
  WriteLog(L"update to version " + readyUpdate.version + L": the setup started with /update; the launcher closes");
  // The setup holds its own file now; the next look removes it once it is done.
  readyUpdate = HeldSetup{};
  updateSchedule.versionReady = false;
  OnClose();
}

void Launcher::ForgetReadyUpdate() {
  if (!updateSchedule.versionReady) return;
  RemoveHeldSetup(readyUpdate);
  updateSchedule.versionReady = false;
}

}  // namespace launcher
