/*
 * Works out the colours a button is painted in and draws the banner bitmap, stretched to fill a
 * target without distortion. Colours start from a per-style table, then hovering darkens the fill,
 * and the border is derived afterwards. The banner is loaded once from the resources and drawn
 * from the centred band chosen by BannerSource.
 */
#include "ui/drawing.h"

#include <mutex>

#include "ui/app.h"
#include "ui/gdi.h"
#include "ui/page.h"
#include "ui/palette.h"

namespace ui {

// Example: Darken(RGB(200, 100, 50), 10) keeps 90 percent of each channel, giving RGB(180, 90,
// 45).
COLORREF Darken(COLORREF colour, int percent) {
  const int keep = 100 - percent;
  return RGB(GetRValue(colour) * keep / 100, GetGValue(colour) * keep / 100, GetBValue(colour) * keep / 100);
}

namespace {

constexpr COLORREF kPlainFill = RGB(233, 225, 211);
constexpr COLORREF kPlainBorder = RGB(201, 190, 172);
constexpr COLORREF kGreyFill = RGB(158, 151, 142);

// Any style outside the table is drawn as Plain.
bool DrawnPlain(int style) { return style != Green && style != Blue && style != Red && style != Grey; }

ButtonColours EnabledColours(int style) {
  switch (style) {
    case Green: return {RGB(46, 125, 50), kWhite, 0};
    case Blue: return {RGB(21, 101, 192), kWhite, 0};
    case Red: return {RGB(183, 28, 28), kWhite, 0};
    case Grey: return {kGreyFill, kWhite, 0};
    default: return {kPlainFill, kText, 0};
  }
}

}  // namespace

ButtonColours ButtonPaintColours(int style, bool enabled, bool hovered, bool pressed) {
  if (!enabled) {
    if (DrawnPlain(style)) return {RGB(240, 235, 226), kGreyFill, kPlainBorder};
    // All disabled coloured buttons share one grey look, so their style no longer shows.
    return {kGreyFill, kWhite, Darken(kGreyFill, 15)};
  }
  ButtonColours colours = EnabledColours(style);
  // Hover darkens; a pressed button darkens more, but only while the mouse is over it.
  if (hovered) colours.fill = Darken(colours.fill, pressed ? 22 : 10);
  // Worked out after the hover change, so a coloured button's border darkens along with its fill.
  colours.border = DrawnPlain(style) ? kPlainBorder : Darken(colours.fill, 15);
  return colours;
}

// Example: a 600x300 bitmap into a 400x100 target gives height 150 and top 75, so rows 75 to 225
// are stretched. Into a 100x100 target the height would be 600, is capped at 300, and the whole
// bitmap is squeezed sideways.
RECT BannerSource(int bitmapWidth, int bitmapHeight, int targetWidth, int targetHeight) {
  int height = MulDiv(bitmapWidth, targetHeight, targetWidth);
  if (height > bitmapHeight) height = bitmapHeight;
  const int top = (bitmapHeight - height) / 2;
  return {0, top, bitmapWidth, top + height};
}

void DrawBannerBitmap(HDC dc, const RECT& target, HBITMAP bitmap) {
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  BITMAP info = {};
  if (!bitmap || width <= 0 || height <= 0 || !GetObjectW(bitmap, sizeof info, &info)) return;
  UniqueMemoryDc source(CreateCompatibleDC(dc));
  if (!source) return;
  // Declared after `source`, so it is destroyed first and the bitmap is selected out before the
  // memory DC is deleted.
  SelectedObject selected(source.Get(), bitmap);
  const RECT band = BannerSource(info.bmWidth, info.bmHeight, width, height);
  // HALFTONE gives smoother scaling but needs the brush origin reset afterwards, hence
  // SetBrushOrgEx. The old mode is put back once the blit is done.
  const int oldMode = SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, target.left, target.top, width, height, source.Get(), band.left, band.top,
             band.right - band.left, band.bottom - band.top, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

namespace {

// Loaded once, by whichever thread draws first, and kept for the life of the process.
HBITMAP BannerBitmap() {
  static std::once_flag once;
  static UniqueBitmap bitmap;
  std::call_once(once, [] {
    bitmap.Reset(static_cast<HBITMAP>(LoadImageW(AppInstance(), MAKEINTRESOURCEW(2), IMAGE_BITMAP, 0, 0,
                                                 LR_CREATEDIBSECTION)));
  });
  return bitmap.Get();
}

}  // namespace

void DrawBanner(HDC dc, const RECT& target) { DrawBannerBitmap(dc, target, BannerBitmap()); }

}  // namespace ui
