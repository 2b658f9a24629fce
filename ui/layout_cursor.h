#pragma once
// Stacks paragraphs down a page during its layout: measures each text at the content width
// and appends it below the previous one. Every page that lays out running text uses it, so
// a text's height is measured the one way the painting later draws it.

#include <windows.h>

#include <string>

#include "ui/gdi.h"
#include "ui/page.h"

namespace ui {

struct LayoutCursor {
  LayoutCursor(Page& page, int x, int w, int y);
  LayoutCursor(const LayoutCursor&) = delete;
  LayoutCursor& operator=(const LayoutCursor&) = delete;

  // Appends the text at (x, y), w wide, and moves y below it; returns the text's height.
  int AddText(const std::wstring& text, int points, bool bold, COLORREF colour);
  int AddText(const std::wstring& text, int points, COLORREF colour) { return AddText(text, points, false, colour); }
  // Moves y down by a design length, scaled to the page's DPI.
  void Skip(int designLength);

  WindowDc dc;  // the page window's, released when the layout ends
  int x;
  int w;
  int y;
  Page& page;
};

}  // namespace ui
