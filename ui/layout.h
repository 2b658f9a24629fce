#pragma once
// Layout arithmetic of pages, apart from the window calls so that it can be checked directly.

#include <windows.h>

#include <vector>

#include "ui/page.h"

namespace ui {

// The next enabled button from focus in steps of +1 or -1, wrapping around both ends; the
// focus unchanged when no button is enabled.
int NextFocus(const std::vector<Button>& buttons, int focus, int step);
// The focus after a layout: -1 when out of range, then the first enabled button when negative.
// A focus still in range stays, even on a button that is now disabled.
int RepairFocus(const std::vector<Button>& buttons, int focus);
// The order Tab goes through a page: its buttons in their order, and each child field (in the
// order the layout placed them) just before the first button laid out after it, below it or
// to its right on the same line. Entries of 0 and up are button indexes; -1 - k is field k.
std::vector<int> TabOrder(const std::vector<RECT>& buttons, const std::vector<RECT>& fields);
// Top-left corner that centres a width x height rectangle on an area (integer division).
POINT CentredOn(const RECT& area, int width, int height);
// The window's top after it grows to the given height: kept, unless the bottom would pass the
// work area's bottom; then moved up, but never above the work area's top.
int KeptTop(int top, int height, const RECT& workArea);
// The label area of a button: its rectangle less 16 left and right, 6 top and bottom.
RECT LabelArea(const RECT& button, int dpi);
// A two-line label's lines, g and m high, centred as a block in the label area.
struct LabelLines {
  RECT first;
  RECT second;
};
LabelLines TwoLineLabel(const RECT& area, int g, int m);

}  // namespace ui
