#pragma once
// How far a job of the setup page has come, worked out from the step it last reported and the
// time since: each step owns a stretch of the bar and moves through it with the time it takes
// (the platform's installer or uninstaller about a minute), slowing as it overruns and never
// reaching the stretch's end before the next step begins.

#include <windows.h>

namespace setup {

// The steps a job reports, in the order they come. The install goes Start (the platform looked
// at), PlatformProgram (its installer, only when it is missing), Boxes (the platform set up for
// the launcher), Files, Shortcuts, Registration; the removal goes Start (launchers ended),
// Boxes (emptied), PlatformProgram (its uninstaller, only when the install put it there),
// Shortcuts, Files, Registration, Settings. Both end with Finished.
enum class JobStep : int { Start = 0, PlatformProgram, Boxes, Files, Shortcuts, Registration, Settings, Finished };

struct StepSpan {
  int from = 0;          // where the step starts on the bar, 0 to 1000
  int to = 0;            // where the next step starts
  DWORD expectedMs = 0;  // about how long the step takes
};

// The stretch of the bar that a step owns in a job; `platformProgram` tells whether the
// platform's installer (or uninstaller) is part of the job, which gets most of the bar then.
StepSpan ProgressSpan(bool removal, bool platformProgram, JobStep step);

// Where a step is on the bar `elapsedMs` after it began: four fifths of its stretch in the time
// it is expected to take, then ever slower towards, but never at, the stretch's end.
int ProgressWithin(const StepSpan& span, ULONGLONG elapsedMs);

}  // namespace setup
