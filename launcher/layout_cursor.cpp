/*
 * Measures each paragraph at the content width and stacks it below the previous one, holding the
 * page window's device context until the cursor is destroyed.
 */
#include "launcher/layout_cursor.h"

#include "ui/fonts.h"

LayoutCursor::LayoutCursor(ui::Page& page, int x, int w, int y)
    : dc(GetDC(page.hwnd)), x(x), w(w), y(y), page(page) {}

LayoutCursor::~LayoutCursor() {
  if (dc) ReleaseDC(page.hwnd, dc);
}

void LayoutCursor::AddText(const std::wstring& text, int points, bool bold, COLORREF colour) {
  const int height = ui::MeasureText(dc, text, points, bold, w, page.dpi);
  page.texts.push_back({text, points, bold, colour, RECT{x, y, x + w, y + height}, 0});
  // The next text starts right below this one; callers add their own gaps by raising y.
  y += height;
}
