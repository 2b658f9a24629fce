#pragma once
// The tooltips of buttons whose labels are drawn shortened: hovering such a button shows its
// whole label. The common controls' tooltip window does it; it is made only when a page first
// shortens a label, so a page that never does loads nothing more.

#include <windows.h>

#include <string>
#include <vector>

namespace ui {

struct LabelTip {
  RECT rect;          // the button's rectangle, client coordinates
  std::wstring text;  // the whole label

  bool operator==(const LabelTip& other) const {
    return EqualRect(&rect, &other.rect) && text == other.text;
  }
};

// Makes the page's tooltip show exactly these tips (tool ids 1 and up), creating it on the
// first tip; `tooltip` and `toolCount` are the page's record of it.
void SetLabelTips(HWND page, HWND& tooltip, int& toolCount, const std::vector<LabelTip>& tips);

}  // namespace ui
