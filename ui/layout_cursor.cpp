/*
 * Holds the page window's DC for the whole layout, so each AddText measures its text with
 * MeasureText, as the painting draws it. Texts are appended to page.texts in the order they are
 * added.
 */
#include "ui/layout_cursor.h"

#include "ui/dpi.h"
#include "ui/fonts.h"

namespace ui {

LayoutCursor::LayoutCursor(Page& page, int x, int w, int y) : dc(page.hwnd), x(x), w(w), y(y), page(page) {}

int LayoutCursor::AddText(const std::wstring& text, int points, bool bold, COLORREF colour) {
  const int height = MeasureText(dc.Get(), text, points, bold, w, page.dpi);
  page.texts.push_back({text, points, bold, colour, RECT{x, y, x + w, y + height}, 0});
  y += height;
  return height;
}

void LayoutCursor::Skip(int designLength) { y += Scale(designLength, page.dpi); }

}  // namespace ui
