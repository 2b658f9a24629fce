#pragma once
// "Segoe UI" fonts by size, weight and DPI, created once and kept for the life of the process.

#include <windows.h>

#include <cstdint>
#include <string>

namespace ui {

// The font cache's key: points in the high 32 bits, then dpi * 2, then 1 for bold.
std::uint64_t FontKey(int points, bool bold, int dpi);
HFONT GetFont(int points, bool bold, int dpi);
// How a paragraph is word-wrapped, measured and drawn alike. A word wider than the paragraph
// (a long name without spaces) is broken where the width ends, as an edit field breaks it,
// instead of running past the right edge and losing its end.
inline constexpr UINT kParagraphFormat = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
// Height of the text word-wrapped at the given width, in the given font.
int MeasureText(HDC dc, const std::wstring& text, int points, bool bold, int width, int dpi);

}  // namespace ui
