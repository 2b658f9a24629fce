#include "ui/tooltips.h"

#include <commctrl.h>

namespace ui {

namespace {

// The common controls are loaded at run time, from the system folder only, the first time a
// tooltip is needed: the setup program imports only libraries that Windows always takes from
// there, and comctl32 is not one of them.
bool CommonControlsReady() {
  static const bool ready = [] {
    HMODULE comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!comctl) return false;
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init = reinterpret_cast<InitFunction>(GetProcAddress(comctl, "InitCommonControlsEx"));
    const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES};
    return init && init(&classes);
  }();
  return ready;
}

TTTOOLINFOW ToolInfo(HWND page, int id) {
  TTTOOLINFOW info = {};
  info.cbSize = sizeof info;
  info.hwnd = page;
  info.uId = static_cast<UINT_PTR>(id);
  return info;
}

}  // namespace

void SetLabelTips(HWND page, HWND& tooltip, int& toolCount, const std::vector<LabelTip>& tips) {
  if (!tooltip) {
    if (tips.empty() || !CommonControlsReady()) return;
    // Owned by the page's window, so it goes with it.
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, nullptr,
                              nullptr);
    if (!tooltip) return;
  }
  for (int id = 1; id <= toolCount; ++id) {
    TTTOOLINFOW info = ToolInfo(page, id);
    SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  toolCount = 0;
  for (const LabelTip& tip : tips) {
    TTTOOLINFOW info = ToolInfo(page, toolCount + 1);
    // The tooltip watches the page's mouse messages itself.
    info.uFlags = TTF_SUBCLASS;
    info.rect = tip.rect;
    info.lpszText = const_cast<wchar_t*>(tip.text.c_str());
    if (SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))) ++toolCount;
  }
}

}  // namespace ui
