#pragma once
// Stacks paragraphs down a page during its layout: measures each text at the content width
// and appends it below the previous one.

#include <windows.h>

#include <string>

#include "ui/page.h"

struct LayoutCursor {
  LayoutCursor(ui::Page& page, int x, int w, int y);
  ~LayoutCursor();
  LayoutCursor(const LayoutCursor&) = delete;
  LayoutCursor& operator=(const LayoutCursor&) = delete;

  void AddText(const std::wstring& text, int points, bool bold, COLORREF colour);
  void AddText(const std::wstring& text, int points, COLORREF colour) { AddText(text, points, false, colour); }

  HDC dc;  // the page window's, released when the layout ends
  int x;
  int w;
  int y;
  ui::Page& page;
};
