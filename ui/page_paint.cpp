#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/page.h"
#include "ui/palette.h"

namespace ui {

// Everything is drawn into an off-screen bitmap that is copied in one BitBlt, and the
// background is never erased on its own, so a page never flickers.
void Page::Paint() {
  PaintScope paint(hwnd);
  RECT client = {};
  GetClientRect(hwnd, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (!paint.Get() || width <= 0 || height <= 0) return;

  UniqueBitmap bitmap(CreateCompatibleBitmap(paint.Get(), width, height));
  UniqueMemoryDc memory(CreateCompatibleDC(paint.Get()));
  if (!bitmap || !memory) return;
  SelectedObject selected(memory.Get(), bitmap.Get());
  const HDC dc = memory.Get();

  UniqueBrush background(CreateSolidBrush(kPageBackground));
  FillRect(dc, &client, background.Get());
  SetBkMode(dc, TRANSPARENT);
  if (banner.right > banner.left) DrawBanner(dc, banner);

  for (const TextItem& item : texts) {
    SelectedObject font(dc, GetFont(item.points, item.bold, dpi));
    SetTextColor(dc, item.colour);
    RECT rect = item.rect;
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &rect, item.format | DT_WORDBREAK | DT_NOPREFIX);
  }
  for (const ProgressBar& bar : progressBars) DrawProgressBar(dc, bar, dpi);
  const bool windowHasFocus = GetFocus() == hwnd;
  for (size_t i = 0; i < buttons.size(); ++i) DrawButton(dc, static_cast<int>(i), windowHasFocus);

  OnPaint(dc);
  BitBlt(paint.Get(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

void Page::DrawButton(HDC dc, int index, bool windowHasFocus) const {
  const Button& button = buttons[index];
  const ButtonColours colours =
      ButtonPaintColours(button.style, button.enabled, index == hover, index == pressed);
  {
    UniqueBrush fill(CreateSolidBrush(colours.fill));
    UniquePen border(CreatePen(PS_SOLID, Scale(1, dpi), colours.border));
    SelectedObject brush(dc, fill.Get());
    SelectedObject pen(dc, border.Get());
    RoundRect(dc, button.rect.left, button.rect.top, button.rect.right, button.rect.bottom, Scale(14, dpi),
              Scale(14, dpi));
  }
  // The ring shows only while the page itself has the keyboard focus, not a child field.
  if (index == focus && windowHasFocus) {
    const int grow = Scale(4, dpi);
    UniquePen ring(CreatePen(PS_SOLID, Scale(3, dpi), kFocusRing));
    SelectedObject brush(dc, GetStockObject(HOLLOW_BRUSH));
    SelectedObject pen(dc, ring.Get());
    RoundRect(dc, button.rect.left - grow, button.rect.top - grow, button.rect.right + grow, button.rect.bottom + grow,
              Scale(18, dpi), Scale(18, dpi));
  }

  SetTextColor(dc, colours.text);
  const RECT area = LabelArea(button.rect, dpi);
  const int labelPoints = button.large ? 22 : 15;
  const UINT line = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (button.sublabel.empty()) {
    SelectedObject font(dc, GetFont(labelPoints, true, dpi));
    RECT rect = area;
    DrawTextW(dc, button.label.c_str(), static_cast<int>(button.label.size()), &rect, line | DT_VCENTER);
    return;
  }
  const int areaWidth = area.right - area.left;
  const LabelLines lines = TwoLineLabel(area, MeasureText(dc, L"Ag", labelPoints, true, areaWidth, dpi),
                                        MeasureText(dc, L"Ag", 13, false, areaWidth, dpi));
  {
    SelectedObject font(dc, GetFont(labelPoints, true, dpi));
    RECT rect = lines.first;
    DrawTextW(dc, button.label.c_str(), static_cast<int>(button.label.size()), &rect, line);
  }
  SelectedObject font(dc, GetFont(13, false, dpi));
  RECT rect = lines.second;
  DrawTextW(dc, button.sublabel.c_str(), static_cast<int>(button.sublabel.size()), &rect, line);
}

}  // namespace ui
