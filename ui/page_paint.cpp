#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/page.h"
#include "ui/page_fit.h"
#include "ui/palette.h"
#include "ui/tooltips.h"

namespace ui {

namespace {

constexpr COLORREF kScrollTrack = RGB(233, 225, 211);
constexpr COLORREF kScrollThumb = RGB(158, 151, 142);
constexpr COLORREF kFooterLine = RGB(201, 190, 172);

// Limits drawing to a band of the client area; a null band draws everywhere again.
void ClipTo(HDC dc, const RECT* band) {
  if (!band) {
    SelectClipRgn(dc, nullptr);
    return;
  }
  UniqueRegion region(CreateRectRgnIndirect(band));
  SelectClipRgn(dc, region.Get());  // the DC keeps a copy
}

int LabelPoints(const Button& button) { return button.large ? 22 : 15; }

}  // namespace

std::wstring LabelAsDrawn(HDC dc, const Button& button, int dpi) {
  if (button.shortenCount == 0) return button.label;
  const RECT area = LabelArea(button.rect, dpi);
  SelectedObject font(dc, GetFont(LabelPoints(button), true, dpi));
  return ShortenedLabel(button.label, button.shortenFrom, button.shortenCount, area.right - area.left,
                        [dc](const std::wstring& text) {
                          SIZE size = {};
                          GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
                          return static_cast<int>(size.cx);
                        });
}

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
  // Content that scrolls is drawn only above the footer, and the footer only below its top.
  const bool scrolls = view_.maxScroll > 0;
  const RECT body = {0, 0, width, view_.bodyBottom};
  const RECT footer = {0, view_.bodyBottom, width, height};
  const auto clipFor = [&](const RECT& laidOut) {
    if (scrolls) ClipTo(dc, laidOut.top >= view_.footerTop ? &footer : &body);
  };
  if (banner.right > banner.left) {
    clipFor(laidOut_.banner);
    DrawBanner(dc, banner);
  }

  for (size_t i = 0; i < texts.size(); ++i) {
    const TextItem& item = texts[i];
    if (i < laidOut_.texts.size()) clipFor(laidOut_.texts[i]);
    SelectedObject font(dc, GetFont(item.points, item.bold, dpi));
    SetTextColor(dc, item.colour);
    RECT rect = item.rect;
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &rect, item.format | kParagraphFormat);
  }
  for (size_t i = 0; i < progressBars.size(); ++i) {
    if (i < laidOut_.bars.size()) clipFor(laidOut_.bars[i]);
    DrawProgressBar(dc, progressBars[i], dpi);
  }
  const bool windowHasFocus = GetFocus() == hwnd;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i < laidOut_.buttons.size()) clipFor(laidOut_.buttons[i]);
    DrawButton(dc, static_cast<int>(i), windowHasFocus);
  }
  if (scrolls) {
    ClipTo(dc, nullptr);
    DrawScrollHint(dc, width);
  }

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
  const int labelPoints = LabelPoints(button);
  const UINT line = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  const std::wstring label = LabelAsDrawn(dc, button, dpi);
  if (button.sublabel.empty()) {
    SelectedObject font(dc, GetFont(labelPoints, true, dpi));
    RECT rect = area;
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &rect, line | DT_VCENTER);
    return;
  }
  const int areaWidth = area.right - area.left;
  const LabelLines lines = TwoLineLabel(area, MeasureText(dc, L"Ag", labelPoints, true, areaWidth, dpi),
                                        MeasureText(dc, L"Ag", 13, false, areaWidth, dpi));
  {
    SelectedObject font(dc, GetFont(labelPoints, true, dpi));
    RECT rect = lines.first;
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &rect, line);
  }
  SelectedObject font(dc, GetFont(13, false, dpi));
  RECT rect = lines.second;
  DrawTextW(dc, button.sublabel.c_str(), static_cast<int>(button.sublabel.size()), &rect, line);
}

// A page taller than its window shows a thin scroll bar at the right edge of the part that
// scrolls, and a line above the footer that stays.
void Page::DrawScrollHint(HDC dc, int width) const {
  const ScrollHint hint = ScrollHintFor(view_, width, dpi);
  UniqueBrush track(CreateSolidBrush(kScrollTrack));
  FillRect(dc, &hint.track, track.Get());
  UniqueBrush thumb(CreateSolidBrush(kScrollThumb));
  FillRect(dc, &hint.thumb, thumb.Get());
  if (view_.bodyBottom < view_.clientHeight) {
    const RECT line = {0, view_.bodyBottom, width, view_.bodyBottom + Scale(1, dpi)};
    UniqueBrush border(CreateSolidBrush(kFooterLine));
    FillRect(dc, &line, border.Get());
  }
}

void Page::UpdateTooltips() {
  std::vector<LabelTip> tips;
  {
    WindowDc dc(hwnd);
    for (const Button& button : buttons) {
      if (button.shortenCount != 0 && LabelAsDrawn(dc.Get(), button, dpi) != button.label) {
        tips.push_back({button.rect, button.label});
      }
    }
  }
  // A relayout that changes nothing (the monitor's, every second) leaves a tip that shows alone.
  if (tips == labelTips_) return;
  SetLabelTips(hwnd, tooltip_, tooltipTools_, tips);
  labelTips_ = std::move(tips);
}

}  // namespace ui
