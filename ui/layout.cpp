/*
 * Helpers that the pages use for keyboard focus, Tab order, window placement and button label
 * geometry, working on plain lists and rectangles.
 */
#include "ui/layout.h"

#include "ui/dpi.h"

namespace ui {

int NextFocus(const std::vector<Button>& buttons, int focus, int step) {
  const int n = static_cast<int>(buttons.size());
  int k = focus;
  // Stops after at most n tries, so with no enabled button the old focus comes back. With zero
  // buttons the loop never runs, so the modulo by n is never reached.
  for (int tries = 0; tries < n; ++tries) {
    // From -1 (no focus) a step of +1 lands on 0 and a step of -1 on the last button.
    k = ((k + step) % n + n) % n;
    if (buttons[k].enabled) return k;
  }
  return focus;
}

int RepairFocus(const std::vector<Button>& buttons, int focus) {
  const int n = static_cast<int>(buttons.size());
  if (focus >= n) focus = -1;
  if (focus < 0) {
    focus = -1;
    for (int i = 0; i < n; ++i) {
      if (buttons[i].enabled) return i;
    }
  }
  return focus;
}

// Both lists are walked once in step, so the fields must already be in layout order. Example:
// buttons with tops 50 and 200 and one field with top 120 give 0, -1, 1.
std::vector<int> TabOrder(const std::vector<RECT>& buttons, const std::vector<RECT>& fields) {
  const auto before = [](const RECT& field, const RECT& button) {
    return field.top < button.top || (field.top == button.top && field.left < button.left);
  };
  std::vector<int> order;
  size_t k = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    while (k < fields.size() && before(fields[k], buttons[i])) order.push_back(-1 - static_cast<int>(k++));
    order.push_back(static_cast<int>(i));
  }
  while (k < fields.size()) order.push_back(-1 - static_cast<int>(k++));
  return order;
}

POINT CentredOn(const RECT& area, int width, int height) {
  return {area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
}

int KeptTop(int top, int height, const RECT& workArea) {
  if (top + height <= workArea.bottom) return top;
  top = workArea.bottom - height;
  // Clamped to the work area's top, so a window taller than the work area keeps its top edge
  // visible.
  return top < workArea.top ? workArea.top : top;
}

RECT LabelArea(const RECT& button, int dpi) {
  return {button.left + Scale(16, dpi), button.top + Scale(6, dpi), button.right - Scale(16, dpi),
          button.bottom - Scale(6, dpi)};
}

LabelLines TwoLineLabel(const RECT& area, int g, int m) {
  const int top = area.top + (area.bottom - area.top - g - m) / 2;
  return {{area.left, top, area.right, top + g}, {area.left, top + g, area.right, top + g + m}};
}

}  // namespace ui
