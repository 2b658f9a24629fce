/*
 * Decides when the next paced character may start from how the previous start stands, and turns a
 * verdict into status and log text; the launcher's passes fill in PreviousStart and act on the
 * answer.
 */
#include "launcher/paced_start.h"

#include "launcher/monitor_rules.h"

namespace launcher {

PaceVerdict NextStartVerdict(const PreviousStart& previous, uint64_t now) {
  // The gap comes first, so a window that is up early still gets Wait until the gap has passed.
  if (!HasElapsed(previous.startedAt, now, kPacedStartGapMs)) return PaceVerdict::Wait;
  if (previous.windowUp) return PaceVerdict::WindowUp;
  if (previous.failed) return PaceVerdict::PreviousFailed;
  if (HasElapsed(previous.startedAt, now, kPacedStartCapMs)) return PaceVerdict::CapReached;
  return PaceVerdict::Wait;
}

std::wstring PacedWaitStatus(const std::wstring& nextName, const std::wstring& previousName) {
  return nextName + L" starts when " + previousName + L"'s game is up.";
}

std::wstring PaceVerdictReason(PaceVerdict verdict) {
  switch (verdict) {
    case PaceVerdict::WindowUp: return L"game window is up";
    case PaceVerdict::PreviousFailed: return L"start failed";
    case PaceVerdict::CapReached: return L"game window did not come up in time";
    case PaceVerdict::Wait: break;
  }
  return L"still waiting";
}

}  // namespace launcher
