#pragma once
// What a screen reader is told about a page, worked out from the page's lists alone so that it
// can be checked without a window: the page's children in child-id order, their states, and
// how a reader moves among them.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/page.h"
#include "ui/progress_bar.h"

namespace ui {

// One child of a page as a screen reader sees it. Child ids run from 1: the buttons first, in
// their list order (so button index i is child id i + 1), then the texts that have words, then
// the progress bars, then the page's own child windows (edit fields), which answer for themselves.
struct AccessibleElement {
  long role = 0;            // ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_STATICTEXT, ROLE_SYSTEM_PROGRESSBAR, ROLE_SYSTEM_WINDOW
  std::wstring name;        // the words of a button's label or a text, a bar's name, a child window's label
  std::wstring description; // a two-line button's second line
  RECT rect = {};           // client coordinates
  int button = -1;          // index in the page's buttons, -1 for anything else
  HWND window = nullptr;    // a child window, null for anything else
  std::wstring value;       // a progress bar's percent done
};

// What a reader says for a text drawn on a page: the words alone. A line that begins with
// drawn symbols set off by spaces (a play triangle, a plus, a ballot box, a check mark, a
// bullet) loses them, since a reader would speak each symbol's name ("black right-pointing
// triangle") before the words; the screen keeps drawing them.
std::wstring SpokenText(const std::wstring& shown);

// The words of the text painted as the label of a child window at `rect`: the nearest text
// that ends just above it and overlaps it sideways, or that ends just left of it on its row,
// "just" meaning within the window's own height. Empty when no text is that close.
std::wstring ChildWindowLabel(const std::vector<TextItem>& texts, const RECT& rect);

std::vector<AccessibleElement> AccessibleElements(const std::vector<Button>& buttons,
                                                  const std::vector<TextItem>& texts,
                                                  const std::vector<std::pair<HWND, RECT>>& childWindows,
                                                  const std::vector<ProgressBar>& bars = {});

inline long ButtonChildId(int index) { return index + 1; }

// STATE_SYSTEM_* flags of button `index`. The page's focused button is reported as focused
// only while the page's window has the keyboard focus (as its focus ring is drawn), and as the
// default button, since Enter presses it.
long ButtonState(const std::vector<Button>& buttons, int index, int focus, bool windowHasFocus);

// The child reached from `start` (0 for the page itself) in a NAVDIR_* direction among `count`
// children, or 0 when there is none. The children form one sequence: next, down and right
// go forward, previous, up and left go back; first and last child only from the page itself.
long NavigateChildren(long start, long direction, long count);

// The child under a point in client coordinates: a child window above all, then a button, then
// a text; 0 for the page itself.
long ChildAt(const std::vector<AccessibleElement>& elements, POINT point);

// The events that tell readers how a page's children changed between two layouts: the whole
// list reordered (on the page itself, child 0) when children came, went or changed kind;
// otherwise a name change per child whose words changed, a description change per changed
// second line, a value change per progress bar whose percent changed and a state change per
// button enabled or disabled.
struct AccessibleChange {
  DWORD event;  // EVENT_OBJECT_REORDER, EVENT_OBJECT_NAMECHANGE, ..._DESCRIPTIONCHANGE, ..._VALUECHANGE, ..._STATECHANGE
  long child;
};
std::vector<AccessibleChange> AccessibleChanges(const std::vector<AccessibleElement>& before,
                                                const std::vector<Button>& buttonsBefore,
                                                const std::vector<AccessibleElement>& after,
                                                const std::vector<Button>& buttonsAfter);

}  // namespace ui
