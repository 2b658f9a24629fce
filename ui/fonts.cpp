#include "ui/fonts.h"

#include <map>

#include "ui/gdi.h"

namespace ui {

std::uint64_t FontKey(int points, bool bold, int dpi) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(points)) << 32) |
         static_cast<std::uint32_t>(dpi * 2) | (bold ? 1u : 0u);
}

HFONT GetFont(int points, bool bold, int dpi) {
  // Only the window thread uses the cache. A font that cannot be created is kept as null, and
  // GDI then draws with its default font.
  static std::map<std::uint64_t, UniqueFont> cache;
  const std::uint64_t key = FontKey(points, bold, dpi);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second.Get();
  LOGFONTW font = {};
  font.lfHeight = -MulDiv(points, dpi, 72);
  font.lfWeight = bold ? 600 : 400;
  font.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynW(font.lfFaceName, L"Segoe UI", LF_FACESIZE);
  return cache.emplace(key, UniqueFont(CreateFontIndirectW(&font))).first->second.Get();
}

int MeasureText(HDC dc, const std::wstring& text, int points, bool bold, int width, int dpi) {
  SelectedObject font(dc, GetFont(points, bold, dpi));
  RECT rect = {0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | kParagraphFormat);
  return rect.bottom - rect.top;
}

}  // namespace ui
