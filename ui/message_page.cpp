#include "ui/message_page.h"

#include <algorithm>

#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace ui {

ButtonRow MessageButtonRow(int count, int left, int innerWidth, int gap, int maxWidth) {
  const int width = std::min((innerWidth - (count - 1) * gap) / count, maxWidth);
  return {left + innerWidth - ((count - 1) * gap + count * width), width, gap};
}

int MessagePage::Layout(int width) {
  const int margin = Scale(28, dpi);
  const int inner = width - 2 * margin;
  WindowDc dc(hwnd);

  const int headingHeight = MeasureText(dc.Get(), heading, 20, true, inner, dpi);
  texts.push_back({heading, 20, true, warning ? kWarningText : kText,
                   {margin, margin, margin + inner, margin + headingHeight}, 0});
  const int bodyTop = margin + headingHeight + Scale(14, dpi);
  const int bodyHeight = MeasureText(dc.Get(), body, 15, false, inner, dpi);
  texts.push_back({body, 15, false, kText, {margin, bodyTop, margin + inner, bodyTop + bodyHeight}, 0});

  const int rowTop = bodyTop + bodyHeight + Scale(26, dpi);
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
  if (!page.Create(L"Velmora Dodududi", 620, 300, owner, false, nullptr)) return -1;
  SetWindowPos(page.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (warning) MessageBeep(MB_ICONEXCLAMATION);
  page.RunModal(owner);
  return page.result;
}

}  // namespace ui
