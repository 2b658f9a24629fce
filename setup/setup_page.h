#pragma once
// The setup program's one window: offers the install (or the removal), runs the job on a
// worker thread while it shows that it works, then shows the outcome and the next step.

#include <windows.h>

#include "setup/job_progress.h"
#include "setup/page_texts.h"
#include "ui/page.h"

namespace setup {

// Posted by the worker to the page's window: wParam is the job's result code.
inline constexpr UINT kJobDoneMessage = WM_APP + 1;
// While a job runs, the bar moves on this timer's ticks as well as on each step reported.
inline constexpr UINT_PTR kProgressTimer = 1;
inline constexpr UINT kProgressTickMs = 200;

class SetupPage : public ui::Page {
 public:
  explicit SetupPage(bool removeMode) : removeMode(removeMode) {}

  int Layout(int width) override;
  void OnButton(int id) override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  bool removeMode = false;
  int state = Offer;
  int result = 0;
  // The working state's bar: how far it shows (0 to 1000, never less than before in one job),
  // the step last reported, when it began, and whether the platform's program is in the job.
  int progress = 0;
  JobStep step = JobStep::Start;
  ULONGLONG stepStarted = 0;
  bool platformProgram = false;

 private:
  void StartJob();
  // Moves the bar on to where the step and the time since it began put it.
  void AdvanceProgress();
};

// What the worker thread does: the job here when this process is elevated (with COM set up for
// the thread), else in an elevated copy; then the result is posted to `window`.
void RunSetupJob(HWND window, const std::wstring& command, bool removeMode);

}  // namespace setup
