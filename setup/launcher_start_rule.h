#pragma once
// When a launcher the setup started counts as started, and when it has failed to: a rule over
// what was seen of it, apart from the windows and processes it is seen in.

#include <windows.h>

namespace setup {

// How long a started launcher gets to put its window up.
inline constexpr ULONGLONG kLauncherStartLimitMs = 60000;
// How long its window must have been up, with the process still running, before it counts as
// started: a launcher that puts its window up and then falls over within moments has not.
inline constexpr ULONGLONG kLauncherSettleMs = 3000;

// What was seen of a started launcher by `now` (GetTickCount64 values).
struct LauncherStartSeen {
  ULONGLONG startedAt = 0;
  ULONGLONG now = 0;
  ULONGLONG windowSeenAt = 0;  // when its own window was first seen up; 0 not yet
  bool ended = false;          // the process has ended
};

enum class LauncherStart {
  Waiting,  // neither yet
  Started,  // its window has been up for the settle time and it still runs
  Failed,   // it ended, or put no window up within the limit
};

// A launcher has started when its own window (the launcher page, from the very process that was
// started) has been up for kLauncherSettleMs and the process still runs. It has failed when it
// ended first, or when no window of it came up within kLauncherStartLimitMs of its start; a
// window that came up in time gets its settle time even past the limit.
LauncherStart JudgeLauncherStart(const LauncherStartSeen& seen);

}  // namespace setup
