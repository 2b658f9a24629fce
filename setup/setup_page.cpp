#include "setup/setup_page.h"

#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <thread>

#include "setup/command_line.h"
#include "setup/elevation.h"
#include "setup/install.h"
#include "setup/install_layout.h"
#include "setup/progress_report.h"
#include "setup/uninstall.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "shared/steam_website.h"
#include "ui/dpi.h"
#include "ui/layout_cursor.h"

using namespace shared;

namespace setup {

namespace {

constexpr int kMargin = 32;
constexpr int kButtonHeight = 64;
constexpr int kButtonGap = 16;
// The working text's gap of 30 below it holds the bar: 14 above it, 16 for the bar itself.
constexpr int kBarGapAbove = 14;
constexpr int kBarHeight = 16;

}  // namespace

int SetupPage::Layout(int width) {
  const int margin = ui::Scale(kMargin, dpi);
  const int inner = width - 2 * margin;
  banner = {0, 0, width, width / 4};
  int y = width / 4 + ui::Scale(20, dpi);

  // Steam and the game are looked for again at every layout, so a DPI change shows news.
  FoundSoftware found;
  if (!removeMode && state == Offer) found = {!FindSteamExe().empty(), !FindGameFolder().empty()};
  const PageContents contents = SetupPageContents(removeMode, state, result, found);

  ui::LayoutCursor cursor(*this, margin, inner, y);
  int textBottom = y;
  for (const PageText& text : contents.texts) {
    cursor.AddText(text.text, text.points, text.bold, text.colour);
    textBottom = cursor.y;
    cursor.Skip(text.gapAfter);
  }
  y = cursor.y;
  // The bar sits in the gap below the working text, so the page keeps its height.
  if (state == Working) {
    const int top = textBottom + ui::Scale(kBarGapAbove, dpi);
    progressBars.push_back({removeMode ? L"Removing" : L"Installing", progress,
                            RECT{margin, top, margin + inner, top + ui::Scale(kBarHeight, dpi)}});
  }
  // The buttons stay in view when the page is taller than the screen.
  if (!contents.buttons.empty()) footerTop = y - ui::Scale(12, dpi);
  const int buttonWidth = (inner - ui::Scale(kButtonGap, dpi)) / 2;
  const int buttonHeight = ui::Scale(kButtonHeight, dpi);
  for (const PageButton& button : contents.buttons) {
    const int left = button.left ? margin : margin + inner - buttonWidth;
    ui::Button drawn;
    drawn.id = button.id;
    drawn.label = button.label;
    drawn.style = button.style;
    drawn.large = true;
    drawn.rect = {left, y, left + buttonWidth, y + buttonHeight};
    buttons.push_back(drawn);
  }
  return y + (contents.buttons.empty() ? 0 : buttonHeight) + ui::Scale(32, dpi);
}

void SetupPage::OnButton(int id) {
  switch (id) {
    case kStartJobButton:
      StartJob();
      break;
    case kCancelButton:
    case kCloseButton:
      OnClose();
      break;
    case kStartLauncherButton:
      RunProcess(JoinPath(InstallFolder(), kLauncherFileName), L"", false, 0, nullptr, nullptr, false);
      OnClose();
      break;
    case kGetSteamButton:
      ShellExecuteW(hwnd, L"open", kSteamDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
      break;
    default:
      break;
  }
}

void SetupPage::StartJob() {
  state = Working;
  progress = 0;
  step = JobStep::Start;
  stepStarted = GetTickCount64();
  platformProgram = false;
  Relayout();
  SetTimer(hwnd, kProgressTimer, kProgressTickMs, nullptr);
  // The worker gets copies only and reports through the window's message queue; it is never
  // joined (the working state offers no way to close the page).
  std::thread(RunSetupJob, hwnd, std::wstring(ModeArgument(removeMode)), removeMode).detach();
}

void SetupPage::OnTimer(UINT_PTR id) {
  if (id == kProgressTimer && state == Working) AdvanceProgress();
}

void SetupPage::AdvanceProgress() {
  const int reached = ProgressWithin(ProgressSpan(removeMode, platformProgram, step), GetTickCount64() - stepStarted);
  if (reached <= progress) return;  // the bar never goes back
  progress = reached;
  Relayout();
}

void SetupPage::OnClose() {
  if (state == Working) return;  // a job runs: the close box and Escape are refused
  DestroyWindow(hwnd);
  PostQuitMessage(0);
}

LRESULT SetupPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = false;
  if (message == kJobStepMessage) {
    *handled = true;
    if (state != Working) return 0;
    const JobStep reported = static_cast<JobStep>(wParam);
    // A step whose stretch lies behind the bar could only hold it still.
    if (ProgressSpan(removeMode, lParam != 0, reported).to <= progress) return 0;
    step = reported;
    platformProgram = lParam != 0;
    stepStarted = GetTickCount64();
    AdvanceProgress();
    return 0;
  }
  if (message != kJobDoneMessage) return 0;
  *handled = true;
  KillTimer(hwnd, kProgressTimer);
  result = static_cast<int>(wParam);
  focus = -1;  // the relayout puts the focus on the new state's first button
  state = result == 0 ? Done : Failed;
  Relayout();
  SetForegroundWindow(hwnd);
  return 0;
}

void RunSetupJob(HWND window, const std::wstring& command, bool removeMode) {
  int code = 0;
  if (!IsElevated()) {
    code = RunElevated(command);
  } else {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (removeMode) {
      DoUninstall(window);
    } else {
      code = DoInstall(window);
    }
  }
  PostMessageW(window, kJobDoneMessage, static_cast<WPARAM>(code), 0);
}

}  // namespace setup
