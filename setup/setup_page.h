#pragma once
// The setup program's one window: offers the install (or the removal), runs the job on a
// worker thread while it shows that it works, then shows the outcome and the next step.

#include <windows.h>

#include "setup/page_texts.h"
#include "ui/page.h"

// Posted by the worker to the page's window: wParam is the job's result code.
inline constexpr UINT kJobDoneMessage = WM_APP + 1;

class SetupPage : public ui::Page {
 public:
  explicit SetupPage(bool removeMode) : removeMode(removeMode) {}

  int Layout(int width) override;
  void OnButton(int id) override;
  void OnClose() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  bool removeMode = false;
  int state = Offer;
  int result = 0;

 private:
  void StartJob();
};

// What the worker thread does: the job here when this process is elevated (with COM set up for
// the thread), else in an elevated copy; then the result is posted to `window`.
void RunSetupJob(HWND window, const std::wstring& command, bool removeMode);
