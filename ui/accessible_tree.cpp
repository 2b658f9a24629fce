/*
 * Turns a page's buttons, texts, progress bars and child windows into the flat child list a screen
 * reader walks, and answers a reader's questions about that list. AccessibleElements fixes the
 * order that ChildAt, NavigateChildren and AccessibleChanges all index by, where child id is
 * element index plus 1. Button and text names pass through SpokenText, as do child-window labels
 * taken from nearby texts. AccessibleChanges compares two lists built by AccessibleElements, so
 * both sides must come from it.
 */
#include "ui/accessible_tree.h"

#include <oleacc.h>

namespace ui {

namespace {

// Characters the pages draw as pictures beside their words: arrows, technical and geometric
// shapes, symbols and dingbats, bullets, and the plus of an "add" button.
bool IsDrawnSymbol(wchar_t c) {
  return (c >= 0x2190 && c <= 0x2BFF) || c == 0x2022 || c == 0x2023 || c == L'+' || c == 0xFE0E || c == 0xFE0F;
}

// Counts the run of drawn symbols at the start, then the spaces or tabs after it. For example "+
// Add" gives "Add", "+1" is kept whole because no space follows the symbol, and "+ " is kept
// because nothing follows the spaces.
std::wstring SpokenLine(const std::wstring& line) {
  size_t words = 0;
  while (words < line.size() && IsDrawnSymbol(line[words])) ++words;
  if (words == 0) return line;
  const size_t symbols = words;
  while (words < line.size() && (line[words] == L' ' || line[words] == L'\t')) ++words;
  // Symbols that run into the words, or stand alone, are what the line says.
  if (words == symbols || words == line.size()) return line;
  return line.substr(words);
}

// An empty text, or one of only spaces, tabs and line breaks, has no words.
bool HasWords(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") != std::wstring::npos; }

}  // namespace

// Splits on '\n' and cleans each line on its own, keeping the breaks, so a symbol that starts any
// line is dropped, not only one on the first. An empty string yields an empty result after one
// pass; a '\r' before a break stays at the end of its line.
std::wstring SpokenText(const std::wstring& shown) {
  std::wstring spoken;
  size_t start = 0;
  for (;;) {
    const size_t end = shown.find(L'\n', start);
    spoken += SpokenLine(shown.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return spoken;
    spoken += L'\n';
    start = end + 1;
  }
}

// Only a text above that overlaps sideways, or one to the left that overlaps the row, gets a real
// distance. Any other text keeps reach + 1, which can never beat the starting nearest. Example: a
// field 30 high with top 100 takes a text ending at 80 (distance 20) but not one ending at 60
// (40). Ties keep the earlier text, since only a strictly smaller distance replaces it.
std::wstring ChildWindowLabel(const std::vector<TextItem>& texts, const RECT& rect) {
  const long reach = rect.bottom - rect.top;
  const TextItem* label = nullptr;
  long nearest = reach + 1;
  for (const TextItem& t : texts) {
    if (!HasWords(t.text)) continue;
    const bool overlapsSideways = t.rect.left < rect.right && t.rect.right > rect.left;
    const bool overlapsRow = t.rect.top < rect.bottom && t.rect.bottom > rect.top;
    long distance = reach + 1;
    if (overlapsSideways && t.rect.bottom <= rect.top) {
      distance = rect.top - t.rect.bottom;
    } else if (overlapsRow && t.rect.right <= rect.left) {
      distance = rect.left - t.rect.right;
    }
    if (distance < nearest) {
      nearest = distance;
      label = &t;
    }
  }
  return label ? SpokenText(label->text) : std::wstring();
}

// The four loops run in the child-id order the header gives. Buttons come first so that button i
// is element i, which ButtonChildId relies on. Each button keeps its index in `button` so that
// AccessibleChanges can look up its enabled flag.
std::vector<AccessibleElement> AccessibleElements(const std::vector<Button>& buttons,
                                                  const std::vector<TextItem>& texts,
                                                  const std::vector<std::pair<HWND, RECT>>& childWindows,
                                                  const std::vector<ProgressBar>& bars) {
  std::vector<AccessibleElement> elements;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Button& b = buttons[i];
    // The second line is passed on as written, without SpokenText.
    elements.push_back({ROLE_SYSTEM_PUSHBUTTON, SpokenText(b.label), b.sublabel, b.rect, static_cast<int>(i), nullptr});
  }
  // Empty texts hold a place in some layouts; a reader has nothing to say about them.
  for (const TextItem& t : texts) {
    if (!HasWords(t.text)) continue;
    elements.push_back({ROLE_SYSTEM_STATICTEXT, SpokenText(t.text), L"", t.rect, -1, nullptr});
  }
  for (const ProgressBar& bar : bars) {
    elements.push_back({ROLE_SYSTEM_PROGRESSBAR, bar.name, L"", bar.rect, -1, nullptr, ProgressValueText(bar.value)});
  }
  for (const auto& [window, rect] : childWindows) {
    // The label is searched among all texts, including ones left out of the list above;
    // ChildWindowLabel skips those without words itself.
    elements.push_back({ROLE_SYSTEM_WINDOW, ChildWindowLabel(texts, rect), L"", rect, -1, window});
  }
  return elements;
}

// A disabled button reports only unavailable, never focusable or focused, even when it holds the
// page's focus, which RepairFocus can leave on a disabled button.
long ButtonState(const std::vector<Button>& buttons, int index, int focus, bool windowHasFocus) {
  if (index < 0 || index >= static_cast<int>(buttons.size())) return 0;
  if (!buttons[index].enabled) return STATE_SYSTEM_UNAVAILABLE;
  long state = STATE_SYSTEM_FOCUSABLE;
  if (index == focus) {
    state |= STATE_SYSTEM_DEFAULT;
    if (windowHasFocus) state |= STATE_SYSTEM_FOCUSED;
  }
  return state;
}

// Children are 1 to count and there is no wrapping. With count 3: next from 3 gives 0, previous
// from 1 gives 0, first from 0 gives 1, last from 0 gives 3, and next from 0 gives 0.
long NavigateChildren(long start, long direction, long count) {
  if (count <= 0 || start < 0 || start > count) return 0;
  if (start == CHILDID_SELF) {
    if (direction == NAVDIR_FIRSTCHILD) return 1;
    if (direction == NAVDIR_LASTCHILD) return count;
    return 0;
  }
  switch (direction) {
    case NAVDIR_NEXT:
    case NAVDIR_DOWN:
    case NAVDIR_RIGHT:
      return start < count ? start + 1 : 0;
    case NAVDIR_PREVIOUS:
    case NAVDIR_UP:
    case NAVDIR_LEFT:
      return start > 1 ? start - 1 : 0;
    default:
      return 0;
  }
}

// Makes one pass per role in stacking order, so overlapping elements are resolved by kind first
// and by list order second.
long ChildAt(const std::vector<AccessibleElement>& elements, POINT point) {
  // Child windows lie on top of what the page paints, buttons on top of the texts.
  for (const long role : {static_cast<long>(ROLE_SYSTEM_WINDOW), static_cast<long>(ROLE_SYSTEM_PUSHBUTTON),
                          static_cast<long>(ROLE_SYSTEM_PROGRESSBAR), static_cast<long>(ROLE_SYSTEM_STATICTEXT)}) {
    for (size_t i = 0; i < elements.size(); ++i) {
      if (elements[i].role == role && PtInRect(&elements[i].rect, point)) return static_cast<long>(i) + 1;
    }
  }
  return CHILDID_SELF;
}

// Any difference in count, or in role at any position, means the child ids no longer line up. In
// that case one reorder on the page replaces all per-child events. Otherwise elements are compared
// position by position. For example, a label going from "Next" to "Install" gives one name change
// on that child.
std::vector<AccessibleChange> AccessibleChanges(const std::vector<AccessibleElement>& before,
                                                const std::vector<Button>& buttonsBefore,
                                                const std::vector<AccessibleElement>& after,
                                                const std::vector<Button>& buttonsAfter) {
  bool sameKinds = before.size() == after.size();
  for (size_t i = 0; sameKinds && i < before.size(); ++i) sameKinds = before[i].role == after[i].role;
  if (!sameKinds) return {{EVENT_OBJECT_REORDER, CHILDID_SELF}};
  std::vector<AccessibleChange> changes;
  for (size_t i = 0; i < after.size(); ++i) {
    const long child = static_cast<long>(i) + 1;
    if (before[i].name != after[i].name) changes.push_back({EVENT_OBJECT_NAMECHANGE, child});
    if (before[i].description != after[i].description) changes.push_back({EVENT_OBJECT_DESCRIPTIONCHANGE, child});
    if (before[i].value != after[i].value) changes.push_back({EVENT_OBJECT_VALUECHANGE, child});
    const int b = after[i].button;
    // Elements do not carry the enabled flag, so it is read from both Button lists. This needs the
    // same button index on both sides, and that index must lie within both lists.
    if (b >= 0 && before[i].button == b && static_cast<size_t>(b) < buttonsBefore.size() &&
        static_cast<size_t>(b) < buttonsAfter.size() && buttonsBefore[b].enabled != buttonsAfter[b].enabled) {
      changes.push_back({EVENT_OBJECT_STATECHANGE, child});
    }
  }
  return changes;
}

}  // namespace ui
