#pragma once
// Colour arithmetic, button colours and the banner picture.

#include <windows.h>

namespace ui {

// Each channel times (100 - percent) / 100, integer division.
COLORREF Darken(COLORREF colour, int percent);

struct ButtonColours {
  COLORREF fill;
  COLORREF text;
  COLORREF border;
};
// The colours a button is drawn in: by style, greyed when disabled, darkened while hovered
// (more while also pressed).
ButtonColours ButtonPaintColours(int style, bool enabled, bool hovered, bool pressed);

// The part of a bitmap that fills a target undistorted: a band across the full width, centred
// vertically, as high as the target's proportion asks (the whole height at most).
RECT BannerSource(int bitmapWidth, int bitmapHeight, int targetWidth, int targetHeight);
// Draws the program's banner (bitmap resource 2) into the target; nothing without it.
void DrawBanner(HDC dc, const RECT& target);
// The same for a given bitmap.
void DrawBannerBitmap(HDC dc, const RECT& target, HBITMAP bitmap);

}  // namespace ui
