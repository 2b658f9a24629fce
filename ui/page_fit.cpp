/*
 * Computes a page's placement and scroll geometry from plain values. Page::Create passes its
 * centred rectangle through FitInto. Relayout builds a PageView with ViewFor, and every later step
 * reads that view: OnScreen maps layout rectangles to the client area, ScrollToShow picks an
 * offset, and ScrollHintFor sizes the thumb. ScrolledTo keeps the offset within range.
 */
#include "ui/page_fit.h"

#include <algorithm>

#include "ui/dpi.h"

namespace ui {

// Shrinks the window before clamping, so each clamp's upper bound is never below its lower one.
// For a work area 0..1000 and a 600-wide window at 900, left becomes 400.
RECT FitInto(const RECT& window, const RECT& workArea) {
  const int width = std::min(static_cast<int>(window.right - window.left), static_cast<int>(workArea.right - workArea.left));
  const int height =
      std::min(static_cast<int>(window.bottom - window.top), static_cast<int>(workArea.bottom - workArea.top));
  const int left = std::clamp(static_cast<int>(window.left), static_cast<int>(workArea.left),
                              static_cast<int>(workArea.right) - width);
  const int top = std::clamp(static_cast<int>(window.top), static_cast<int>(workArea.top),
                             static_cast<int>(workArea.bottom) - height);
  return {left, top, left + width, top + height};
}

PageView ViewFor(int contentHeight, int footerTop, int maxClientHeight, int scroll) {
  PageView view;
  if (contentHeight <= maxClientHeight || maxClientHeight <= 0) {
    view.clientHeight = contentHeight;
    view.footerTop = contentHeight;
    view.bodyBottom = contentHeight;
    return view;
  }
  // Example: with contentHeight 1000, footerTop 900 and maxClientHeight 700, the footer is 100
  // high, bodyBottom is 600, footerShift is -300 and maxScroll is 300.
  view.clientHeight = maxClientHeight;
  int footer = footerTop > 0 && footerTop < contentHeight ? contentHeight - footerTop : 0;
  if (footer > maxClientHeight / 2) footer = 0;
  view.footerTop = contentHeight - footer;
  view.bodyBottom = maxClientHeight - footer;
  view.footerShift = maxClientHeight - contentHeight;
  view.maxScroll = view.footerTop - view.bodyBottom;
  return ScrolledTo(view, scroll);
}

PageView ScrolledTo(PageView view, int scroll) {
  view.scroll = std::clamp(scroll, 0, view.maxScroll);
  return view;
}

// Footer items shift by footerShift and never scroll; everything else moves up by the scroll.
RECT OnScreen(const RECT& layout, const PageView& view) {
  const int by = layout.top >= view.footerTop ? view.footerShift : -view.scroll;
  return {layout.left, layout.top + by, layout.right, layout.bottom + by};
}

int ScrollToShow(const PageView& view, int top, int bottom) {
  if (top >= view.footerTop) return view.scroll;
  // With bodyBottom 600, scroll 0 and a band from 650 to 700, the scroll becomes 100. A band from
  // 100 to 900 first gives 300, then 100, so its top shows.
  int scroll = view.scroll;
  // Whole if it can be; a band higher than the scrolled part shows from its top.
  if (bottom - scroll > view.bodyBottom) scroll = bottom - view.bodyBottom;
  if (top - scroll < 0) scroll = top;
  return std::clamp(scroll, 0, view.maxScroll);
}

ScrollHint ScrollHintFor(const PageView& view, int clientWidth, int dpi) {
  const int inset = Scale(4, dpi);
  const RECT track = {clientWidth - inset - Scale(6, dpi), inset, clientWidth - inset, view.bodyBottom - inset};
  const int trackHeight = track.bottom - track.top;
  if (view.maxScroll <= 0 || trackHeight <= 0) return {track, track};
  // The thumb is to the track what the shown part is to the whole scrolled part.
  const int content = view.footerTop;
  // Computed in 64 bits so the product cannot overflow.
  const int thumbHeight = std::max(static_cast<int>(static_cast<long long>(trackHeight) * view.bodyBottom / content),
                                   std::min(Scale(24, dpi), trackHeight));
  const int thumbTop =
      track.top + static_cast<int>(static_cast<long long>(trackHeight - thumbHeight) * view.scroll / view.maxScroll);
  return {track, {track.left, thumbTop, track.right, thumbTop + thumbHeight}};
}

std::wstring ShortenedLabel(const std::wstring& label, size_t from, size_t count, int available,
                            const std::function<int(const std::wstring&)>& width) {
  if (width(label) <= available || count == 0 || from >= label.size()) return label;
  count = std::min(count, label.size() - from);
  const std::wstring before = label.substr(0, from);
  const std::wstring after = label.substr(from + count);
  // Tries the longest kept part first, so the first fit is the longest.
  for (size_t keep = count - 1; keep >= 1; --keep) {
    std::wstring part = label.substr(from, keep);
    // "Ann Marie" cut to "Ann " reads "Ann…": the ellipsis follows the last letter kept.
    while (!part.empty() && part.back() == L' ') part.pop_back();
    if (part.empty()) continue;
    const std::wstring shortened = before + part + L"\u2026" + after;
    if (width(shortened) <= available) return shortened;
  }
  return label;
}

}  // namespace ui
