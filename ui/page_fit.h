#pragma once
// How a page fits the work area of its monitor: where its window goes, how much of its content
// shows, and how far it is scrolled. Values in, values out, apart from the window calls, so
// that tables of screen sizes, DPIs and contents check it directly.

#include <windows.h>

#include <functional>
#include <string>

namespace ui {

// The window rectangle moved inside the work area, and shrunk first where it is wider or
// higher than the work area: a window never opens or grows partly off the screen.
RECT FitInto(const RECT& window, const RECT& workArea);

// How a page's content shows in its client area. Content taller than the client height the
// work area allows keeps its design and scrolls; its footer (the buttons that end the page,
// from the layout's footer top down) stays at the bottom of the client area, always in view.
struct PageView {
  int clientHeight = 0;  // the client height the window gets
  int footerTop = 0;     // layout y where the footer begins; the content height when it has none
  int bodyBottom = 0;    // client y where the scrolled part ends: the footer's top on the screen
  int footerShift = 0;   // what the footer moves by (up, so 0 or less) to sit at the bottom
  int maxScroll = 0;     // 0 when everything shows: nothing scrolls
  int scroll = 0;        // how far the scrolled part is moved up, 0 to maxScroll
};

// contentHeight: the client height the layout wants; footerTop: layout y where the page's
// ending buttons begin (0, or not above the content's end: no footer); maxClientHeight: the
// most the work area allows; scroll: the offset wanted, kept within what the content allows.
// A footer higher than half the client area would leave too little to scroll through, and
// then scrolls with the rest.
PageView ViewFor(int contentHeight, int footerTop, int maxClientHeight, int scroll);
// The view with another scroll offset, kept within 0 to maxScroll.
PageView ScrolledTo(PageView view, int scroll);
// Where an item laid out at `layout` is in the client area.
RECT OnScreen(const RECT& layout, const PageView& view);
// The least scroll offset change that shows the layout band top to bottom whole in the
// scrolled part (its top when it is higher than that part); footer items show always.
int ScrollToShow(const PageView& view, int top, int bottom);

// The scroll hint drawn at the right edge of the scrolled part: a track and a thumb whose
// size and place tell how much of the content shows and where.
struct ScrollHint {
  RECT track;
  RECT thumb;
};
ScrollHint ScrollHintFor(const PageView& view, int clientWidth, int dpi);

// A label too wide for its button: the part from `from`, `count` long (a name), gives way,
// shortened from its end and followed by an ellipsis, so that the words around it stay
// whole. `width` measures a text as it will be drawn. Without such a part, or when even one
// letter of it does not fit, the label comes back as it is and the drawing ends it with an
// ellipsis.
std::wstring ShortenedLabel(const std::wstring& label, size_t from, size_t count, int available,
                            const std::function<int(const std::wstring&)>& width);

}  // namespace ui
