#include "ui/drawing.h"

#include <mutex>

#include "ui/app.h"
#include "ui/gdi.h"
#include "ui/page.h"
#include "ui/palette.h"

namespace ui {

COLORREF Darken(COLORREF colour, int percent) {
  const int keep = 100 - percent;
  return RGB(GetRValue(colour) * keep / 100, GetGValue(colour) * keep / 100, GetBValue(colour) * keep / 100);
}

ButtonColours ButtonPaintColours(int style, bool enabled, bool hovered, bool pressed) {
  constexpr COLORREF kPlainFill = RGB(233, 225, 211);
  constexpr COLORREF kPlainBorder = RGB(201, 190, 172);
  constexpr COLORREF kGreyFill = RGB(158, 151, 142);
  ButtonColours colours = {kPlainFill, kText, kPlainBorder};
  switch (style) {
    case Green: colours.fill = RGB(46, 125, 50), colours.text = kWhite; break;
    case Blue: colours.fill = RGB(21, 101, 192), colours.text = kWhite; break;
    case Red: colours.fill = RGB(183, 28, 28), colours.text = kWhite; break;
    case Grey: colours.fill = kGreyFill, colours.text = kWhite; break;
    default: break;  // Plain, and any unknown style
  }
  const bool plain = style != Green && style != Blue && style != Red && style != Grey;
  if (!enabled) {
    if (plain) return {RGB(240, 235, 226), kGreyFill, kPlainBorder};
    return {kGreyFill, kWhite, Darken(kGreyFill, 15)};
  }
  if (hovered) colours.fill = Darken(colours.fill, pressed ? 22 : 10);
  colours.border = plain ? kPlainBorder : Darken(colours.fill, 15);
  return colours;
}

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
  SelectedObject selected(source.Get(), bitmap);
  const RECT band = BannerSource(info.bmWidth, info.bmHeight, width, height);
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
