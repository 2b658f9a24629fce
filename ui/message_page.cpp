/*
 * Builds and runs a modal message window with a heading, a body paragraph and a right-aligned row
 * of buttons. ShowMessage fills a MessagePage, creates its window and runs it modally. The Page
 * base class calls Layout, which measures each label and asks MessageButtonWidths how wide each
 * button may be. A press stores the button's index in result and destroys the window, which ends
 * RunModal.
 */
#include "ui/message_page.h"

#include <algorithm>

#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/layout_cursor.h"
#include "ui/palette.h"

namespace ui {

namespace {
constexpr int kLabelPoints = 15;  // a message's buttons are never large
}  // namespace

// Each button gets an even share of what the gaps leave, capped at maxWidth, and the row is pushed
// against the right edge. With count 2, left 0, innerWidth 564, gap 14 and maxWidth 260, the width
// is 260 and firstLeft is 564 - 534 = 30.
ButtonRow MessageButtonRow(int count, int left, int innerWidth, int gap, int maxWidth) {
  const int width = std::min((innerWidth - (count - 1) * gap) / count, maxWidth);
  return {left + innerWidth - ((count - 1) * gap + count * width), width, gap};
}

std::vector<int> MessageButtonWidths(const std::vector<int>& needs, int innerWidth, int gap, int maxWidth) {
  const int count = static_cast<int>(needs.size());
  if (count == 0) return {};
  const int equal = MessageButtonRow(count, 0, innerWidth, gap, maxWidth).width;
  const int space = innerWidth - (count - 1) * gap;
  // The buttons whose labels fit share one width, from the row's width down as far as their
  // own labels allow; the others are as wide as their labels.
  const auto rowWidth = [&](int shared) {
    int sum = 0;
    for (int need : needs) sum += need > equal ? need : std::max(shared, need);
    return sum;
  };
  // Shrinks the shared width one pixel at a time until the row fits. With equal 260, space 550 and
  // needs {300, 100}, 300 + 260 is too much, so shared stops at 250 and the widths are {300, 250}.
  int shared = equal;
  while (rowWidth(shared) > space && shared > 0) --shared;
  // When even shared 0 overflows, every button falls back to the equal width. For example, needs
  // {600, 100} sum to 700, which is over 550.
  if (rowWidth(shared) > space) return std::vector<int>(count, equal);
  std::vector<int> widths;
  for (int need : needs) widths.push_back(need > equal ? need : std::max(shared, need));
  return widths;
}

int MessagePage::Layout(int width) {
  const int margin = Scale(28, dpi);
  const int inner = width - 2 * margin;
  LayoutCursor cursor(*this, margin, inner, margin);
  cursor.AddText(heading, 20, true, warning ? kWarningText : kText);
  cursor.Skip(14);
  cursor.AddText(body, 15, kText);
  cursor.Skip(26);
  const int rowTop = cursor.y;
  // The buttons stay in view when a long body makes the message taller than the screen.
  footerTop = rowTop - Scale(12, dpi);
  const int buttonHeight = Scale(58, dpi);
  const int count = static_cast<int>(labels.size());
  const int gap = Scale(14, dpi);
  std::vector<int> needs;
  {
    // Measures in the bold label font the buttons draw with, so each need matches the drawn label.
    SelectedObject font(cursor.dc.Get(), GetFont(kLabelPoints, true, dpi));
    for (const std::wstring& label : labels) {
      SIZE size = {};
      GetTextExtentPoint32W(cursor.dc.Get(), label.c_str(), static_cast<int>(label.size()), &size);
      // The label area leaves 16 on either side of the label.
      needs.push_back(static_cast<int>(size.cx) + 2 * Scale(16, dpi) + 1);
    }
  }
  const std::vector<int> widths = MessageButtonWidths(needs, inner, gap, Scale(260, dpi));
  int rowWidth = (count - 1) * gap;
  for (int w : widths) rowWidth += w;
  int left = margin + inner - rowWidth;  // right-aligned
  for (int i = 0; i < count; ++i) {
    Button button;
    button.id = i;
    button.label = labels[i];
    // Ids are label indexes, so the result that OnButton stores indexes the caller's buttons, or
    // the lone "OK".
    button.style = i == 0 ? Blue : Plain;
    button.rect = {left, rowTop, left + widths[i], rowTop + buttonHeight};
    buttons.push_back(button);
    left += widths[i] + gap;
  }
  // The height wanted is the row's bottom plus the margin. Relayout sets the window's client
  // height to this in place of the 300 given to Create, and scrolls the content when it is taller
  // than the work area.
  return rowTop + buttonHeight + margin;
}

void MessagePage::OnButton(int id) {
  result = id;
  DestroyWindow(hwnd);
}

int ShowMessage(HWND owner, const std::wstring& heading, const std::wstring& body,
                const std::vector<std::wstring>& buttons, bool warning) {
  MessagePage page;
  page.heading = heading;
  page.body = body;
  page.warning = warning;
  page.labels = buttons.empty() ? std::vector<std::wstring>{L"OK"} : buttons;
  // Sent before Create, so that an owner which shows itself is visible when the window is centred
  // on its rectangle.
  if (owner && !IsWindowVisible(owner)) SendMessageW(owner, kMessageOverHiddenOwner, 0, 0);
  if (!page.Create(L"Velmora Dodududi", 620, 300, owner, false, nullptr)) return -1;
  SetWindowPos(page.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (warning) MessageBeep(MB_ICONEXCLAMATION);
  // Returns once the window is gone. A button sets result; Escape or closing the window leaves it
  // at -1.
  page.RunModal(owner);
  return page.result;
}

}  // namespace ui
