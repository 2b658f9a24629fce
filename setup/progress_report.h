#pragma once
// How a job tells the setup page how far it has come: by posting its steps to the page's
// window. The job runs on the page's worker thread, or in the elevated copy that the worker
// started, which finds the page among the windows of the process that started it.

#include <windows.h>

#include "setup/job_progress.h"

namespace setup {

// Posted to the page's window: wParam is the JobStep begun, lParam 1 when the platform's
// installer (or uninstaller) is part of the job, else 0.
inline constexpr UINT kJobStepMessage = WM_APP + 2;

// Tells `page` that `step` begins; nothing without a page.
void ReportStep(HWND page, JobStep step, bool platformProgram);

// The window of the setup page (install or removal, by `removal`) of the process that started
// this one, or of the one that started that (an elevated removal runs in a locked copy that the
// elevated process made); null when neither shows one, as for a run from a command line or a
// script.
HWND StartingSetupPage(bool removal);

}  // namespace setup
