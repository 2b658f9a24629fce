#include "ui/message_page.h"

#include <algorithm>

#include "ui/dpi.h"
#include "ui/layout_cursor.h"
#include "ui/palette.h"

namespace ui {

ButtonRow MessageButtonRow(int count, int left, int innerWidth, int gap, int maxWidth) {
  const int width = std::min((innerWidth - (count - 1) * gap) / count, maxWidth);
  return {left + innerWidth - ((count - 1) * gap + count * width), width, gap};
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
  const ButtonRow row = MessageButtonRow(count, margin, inner, Scale(14, dpi), Scale(260, dpi));
  for (int i = 0; i < count; ++i) {
    const int left = row.firstLeft + i * (row.width + row.gap);
    Button button;
    button.id = i;
    button.label = labels[i];
    button.style = i == 0 ? Blue : Plain;
    button.rect = {left, rowTop, left + row.width, rowTop + buttonHeight};
    buttons.push_back(button);
  }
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
  if (owner && !IsWindowVisible(owner)) SendMessageW(owner, kMessageOverHiddenOwner, 0, 0);
  if (!page.Create(L"Velmora Dodududi", 620, 300, owner, false, nullptr)) return -1;
  SetWindowPos(page.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (warning) MessageBeep(MB_ICONEXCLAMATION);
  page.RunModal(owner);
  return page.result;
}

}  // namespace ui
