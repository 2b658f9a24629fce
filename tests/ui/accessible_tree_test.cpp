// What a screen reader is told about a page, from the page's lists alone: the children and
// their order, button states, moving among children and finding the child under a point.
#include <gtest/gtest.h>
#include <oleacc.h>

#include "ui/accessible_tree.h"

namespace {

// Sets the five fields these tests care about, so each button fits on one line of a case table;
// any other member of ui::Button keeps its default.
ui::Button MakeButton(int id, const wchar_t* label, const wchar_t* sublabel, bool enabled, RECT rect) {
  ui::Button b;
  b.id = id;
  b.label = label;
  b.sublabel = sublabel;
  b.enabled = enabled;
  b.rect = rect;
  return b;
}

// Same for a text item: only its words and its rectangle matter to these tests.
ui::TextItem MakeText(const wchar_t* text, RECT rect) {
  ui::TextItem t;
  t.text = text;
  t.rect = rect;
  return t;
}

// Elements come in a fixed order by kind, not by position: every button first, then each text that
// has words, then the child windows. The empty text and the one holding only spaces and a line
// break leave no element, so four texts give two. Each button carries its index in the button list
// in the button field; every other element carries -1 there.
TEST(AccessibleElements, ButtonsThenTextsWithWordsThenChildWindows) {
  const std::vector<ui::Button> buttons = {MakeButton(7, L"Character 1", L"Ann", true, {0, 100, 200, 150}),
                                           MakeButton(9, L"Help", L"", false, {0, 160, 200, 200})};
  const std::vector<ui::TextItem> texts = {MakeText(L"Heading", {0, 0, 200, 30}), MakeText(L"", {0, 30, 200, 40}),
                                           MakeText(L"  \r\n", {0, 40, 200, 50}), MakeText(L"Body", {0, 50, 200, 90})};
  const HWND field = reinterpret_cast<HWND>(0x1234);
  const auto elements = ui::AccessibleElements(buttons, texts, {{field, RECT{10, 210, 190, 240}}});

  // One row per expected element. The top is checked so that each element is seen to keep its own
  // rectangle. The tops 100, 160, 0, 50, 210 show the heading at 0 still coming after buttons
  // lower on the page.
  struct Expected {
    long role;
    const wchar_t* name;
    const wchar_t* description;
    int button;
    HWND window;
    long top;
  } expected[] = {
      {ROLE_SYSTEM_PUSHBUTTON, L"Character 1", L"Ann", 0, nullptr, 100},
      {ROLE_SYSTEM_PUSHBUTTON, L"Help", L"", 1, nullptr, 160},
      {ROLE_SYSTEM_STATICTEXT, L"Heading", L"", -1, nullptr, 0},
      {ROLE_SYSTEM_STATICTEXT, L"Body", L"", -1, nullptr, 50},
      {ROLE_SYSTEM_WINDOW, L"", L"", -1, field, 210},
  };
  // ASSERT rather than EXPECT, because with a different count the loop below would read past the
  // end of expected.
  ASSERT_EQ(elements.size(), std::size(expected));
  for (size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(elements[i].role, expected[i].role);
    EXPECT_EQ(elements[i].name, expected[i].name);
    EXPECT_EQ(elements[i].description, expected[i].description);
    EXPECT_EQ(elements[i].button, expected[i].button);
    EXPECT_EQ(elements[i].window, expected[i].window);
    EXPECT_EQ(elements[i].rect.top, expected[i].top);
  }
  // Child ids are one more than the button index, since CHILDID_SELF is 0 and stands for the page
  // itself.
  EXPECT_EQ(ui::ButtonChildId(0), 1);
  EXPECT_EQ(ui::ButtonChildId(1), 2);
}

// ButtonState takes the buttons, the index asked about, the focused index and whether the window
// has the keyboard focus. In these cases each enabled button is focusable. The focused one is also
// the default, and it is marked focused only while the window has the focus. A disabled button
// gets only the unavailable bit, even when the focus index points at it. An index past the last of
// the three buttons gets no state at all.
TEST(ButtonState, FocusableFocusedDefaultOrUnavailable) {
  const std::vector<ui::Button> buttons = {MakeButton(1, L"A", L"", true, {}), MakeButton(2, L"B", L"", false, {}),
                                           MakeButton(3, L"C", L"", true, {})};
  const long focusable = STATE_SYSTEM_FOCUSABLE;
  struct Case {
    const char* what;
    int index, focus;
    bool windowHasFocus;
    long state;
  } cases[] = {
      {"enabled, not focused", 0, 2, true, focusable},
      {"focused in the focused window", 2, 2, true, focusable | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT},
      {"focused while the window is not", 2, 2, false, focusable | STATE_SYSTEM_DEFAULT},
      {"disabled", 1, 0, true, STATE_SYSTEM_UNAVAILABLE},
      {"disabled, yet the focus index after a relayout", 1, 1, true, STATE_SYSTEM_UNAVAILABLE},
      {"no focus at all", 0, -1, true, focusable},
      {"out of range", 3, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::ButtonState(buttons, c.index, c.focus, c.windowHasFocus), c.state);
  }
}

// Children form one line from 1 to count, whatever the direction is called: next, down and right
// step forward, and previous, up and left step back. First and last child are reached only from
// the page itself. 0 means nowhere to go: past either end, next from the page, first child of a
// child, first child with no children, or a start outside 1 to count such as 5 or -1.
TEST(NavigateChildren, OneSequenceFromFirstToLast) {
  struct Case {
    long start, direction, count, reached;
  } cases[] = {
      {CHILDID_SELF, NAVDIR_FIRSTCHILD, 4, 1}, {CHILDID_SELF, NAVDIR_LASTCHILD, 4, 4},
      {CHILDID_SELF, NAVDIR_NEXT, 4, 0},       {CHILDID_SELF, NAVDIR_FIRSTCHILD, 0, 0},
      {1, NAVDIR_NEXT, 4, 2},                  {1, NAVDIR_DOWN, 4, 2},
      {1, NAVDIR_RIGHT, 4, 2},                 {4, NAVDIR_NEXT, 4, 0},
      {3, NAVDIR_PREVIOUS, 4, 2},              {3, NAVDIR_UP, 4, 2},
      {3, NAVDIR_LEFT, 4, 2},                  {1, NAVDIR_PREVIOUS, 4, 0},
      {2, NAVDIR_FIRSTCHILD, 4, 0},            {5, NAVDIR_NEXT, 4, 0},
      {-1, NAVDIR_NEXT, 4, 0},
  };
  for (const Case& c : cases) {
    // The direction is printed as its number, since the NAVDIR constants are plain integers.
    SCOPED_TRACE(testing::Message() << c.start << " " << c.direction << " of " << c.count);
    EXPECT_EQ(ui::NavigateChildren(c.start, c.direction, c.count), c.reached);
  }
}

// The three elements get child ids 1 for the button, 2 for the text and 3 for the field. Where
// they overlap, the field wins over the button and the button over the text. (150,150) lies in the
// button and the text and gives 1; (260,160) lies in all three and gives 3. (340,175) is right of
// the button's edge at 300 but inside the field, and (500,10) is in nothing, which gives
// CHILDID_SELF.
TEST(ChildAt, WindowsAboveButtonsAboveTexts) {
  const HWND field = reinterpret_cast<HWND>(0x1234);
  // A text under the whole page, a button over part of it, a field over part of the button.
  const auto elements = ui::AccessibleElements({MakeButton(1, L"Go", L"", true, {100, 100, 300, 200})},
                                               {MakeText(L"Everything", {0, 0, 400, 400})},
                                               {{field, RECT{250, 150, 350, 180}}});
  struct Case {
    POINT point;
    long child;
  } cases[] = {{{10, 10}, 2}, {{150, 150}, 1}, {{260, 160}, 3}, {{340, 175}, 3}, {{500, 10}, CHILDID_SELF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(ui::ChildAt(elements, c.point), c.child);
  }
}

// AccessibleChanges compares the elements and buttons from before with those from after and lists
// the events a reader should be sent. When the children still match one for one, each changed
// name, description or enabled state gives one event for that child, and a changed rectangle gives
// none. When a child is added or removed, or a button and a text trade places so the kinds no
// longer line up, one reorder on the page replaces every per-child event.
TEST(AccessibleChanges, NamesDescriptionsStatesOrAReorder) {
  const std::vector<ui::Button> buttons = {MakeButton(1, L"Character 1", L"Ann", true, {}),
                                           MakeButton(2, L"Help", L"", true, {})};
  const std::vector<ui::TextItem> texts = {MakeText(L"Status", {})};
  struct Case {
    const char* what;
    std::vector<ui::Button> buttons;
    std::vector<ui::TextItem> texts;
    // Expected events come in the order of the children, each as the event and the child id it
    // names: the disabled button is child 2 and the only text is child 3.
    std::vector<std::pair<DWORD, long>> changes;
  } cases[] = {
      {"nothing changed", buttons, texts, {}},
      {"a caption changed",
       {MakeButton(1, L"Starting", L"Ann", true, {}), buttons[1]},
       texts,
       {{EVENT_OBJECT_NAMECHANGE, 1}}},
      {"a second line changed",
       {MakeButton(1, L"Character 1", L"Ann - starting", true, {}), buttons[1]},
       texts,
       {{EVENT_OBJECT_DESCRIPTIONCHANGE, 1}}},
      {"a button disabled and a text changed",
       {buttons[0], MakeButton(2, L"Help", L"", false, {})},
       {MakeText(L"Playing", {})},
       {{EVENT_OBJECT_STATECHANGE, 2}, {EVENT_OBJECT_NAMECHANGE, 3}}},
      {"moved only", {MakeButton(1, L"Character 1", L"Ann", true, {5, 5, 9, 9}), buttons[1]}, texts, {}},
      {"a button added", {buttons[0], buttons[1], MakeButton(3, L"Add", L"", true, {})}, texts,
       {{EVENT_OBJECT_REORDER, CHILDID_SELF}}},
      {"a text gone", buttons, {}, {{EVENT_OBJECT_REORDER, CHILDID_SELF}}},
      {"a button became a text", {buttons[0]}, {MakeText(L"Help", {}), texts[0]}, {{EVENT_OBJECT_REORDER, CHILDID_SELF}}},
  };
  // Every case is measured against the same starting tree, built from the lists above with no
  // child windows.
  const auto before = ui::AccessibleElements(buttons, texts, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<DWORD, long>> changes;
    // The button lists go in beside the elements. The disabled-button case shows that a change of
    // enabled state is reported even though every name stays the same.
    for (const ui::AccessibleChange& change :
         ui::AccessibleChanges(before, buttons, ui::AccessibleElements(c.buttons, c.texts, {}), c.buttons)) {
      changes.emplace_back(change.event, change.child);
    }
    EXPECT_EQ(changes, c.changes);
  }
}

// SpokenText drops a leading run of symbols, and the spaces after it, when words follow. The
// bullet case shows this happens at the start of each line, with blank lines kept. A symbol stays
// when it touches the words (as in +5), stands alone, is followed only by spaces, or sits inside
// the text. A letter outside ASCII counts as a word. The coloured-picture case shows that the
// selector after a symbol goes with it.
TEST(SpokenText, TheWordsWithoutTheSymbolsDrawnBesideThem) {
  struct Case {
    const wchar_t* why;
    const wchar_t* shown;
    const wchar_t* spoken;
  } cases[] = {
      {L"a play triangle and two spaces", L"\u25B6  Play Character 1", L"Play Character 1"},
      {L"two triangles", L"\u25B6\u25B6  Play both", L"Play both"},
      {L"a number after the words stays", L"\u25B6\u25B6  Play all 4", L"Play all 4"},
      {L"the plus of an add button", L"+  Add another character", L"Add another character"},
      {L"a ticked ballot box", L"\u2611  Close the extra Steam after the game starts: ON",
       L"Close the extra Steam after the game starts: ON"},
      {L"an empty ballot box", L"\u2610  Close the extra Steam after the game starts: OFF",
       L"Close the extra Steam after the game starts: OFF"},
      {L"a check mark", L"\u2714  Steam is installed", L"Steam is installed"},
      {L"a cross", L"\u2718  Steam is not installed yet", L"Steam is not installed yet"},
      {L"a symbol drawn as a coloured picture", L"\u25B6\uFE0F Play", L"Play"},
      {L"bullets at the start of every line", L"\u2022 One\n\u2022 Two\n\nHeading\n\u2022 Three",
       L"One\nTwo\n\nHeading\nThree"},
      {L"words alone stay", L"Names and characters", L"Names and characters"},
      {L"a count button's number", L"2", L"2"},
      {L"a symbol that runs into the words is part of them", L"+5 memory", L"+5 memory"},
      {L"a symbol alone is all there is to say", L"\u25B6", L"\u25B6"},
      {L"a symbol followed by spaces only", L"\u25B6  ", L"\u25B6  "},
      {L"a symbol inside the words stays", L"More: \"+ Add another character\"", L"More: \"+ Add another character\""},
      {L"a letter beyond ASCII is a word, not a symbol", L"\u00C5sa  plays", L"\u00C5sa  plays"},
      {L"an empty text", L"", L""},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE wants narrow text, so the wide reason is printed through gtest's string
    // printer.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.why)));
    EXPECT_EQ(ui::SpokenText(c.shown), c.spoken);
  }
}

// ChildWindowLabel picks the text that names a field. With the field running from top 200 to 240,
// a text whose bottom is 196 sits 4 above and is taken. One ending at 150 sits 50 above, more than
// the field's 40 of height, and is not. A text counts only if it shares the field's columns (left
// 420 is past the field's right at 400) or lies on its row before it (right edge 24, left of 28).
// The nearest such text with words wins, and its spoken form is the label.
TEST(ChildWindowLabel, TheTextPaintedJustAboveOrBeforeTheField) {
  // A names-page row: its label, 4 units above the 40-unit field, the previous field above it.
  const RECT field = {28, 200, 400, 240};
  struct Case {
    const wchar_t* why;
    std::vector<ui::TextItem> texts;
    const wchar_t* label;
  } cases[] = {
      {L"the label just above", {MakeText(L"Character 2 - Steam account 2", {28, 178, 572, 196})},
       L"Character 2 - Steam account 2"},
      {L"the nearer of two texts above wins",
       {MakeText(L"The names on the buttons", {28, 120, 572, 140}), MakeText(L"Character 2 - Steam account 2", {28, 178, 572, 196})},
       L"Character 2 - Steam account 2"},
      {L"a label before the field on its row", {MakeText(L"Name:", {0, 205, 24, 230})}, L"Name:"},
      {L"a text farther above than the field is high is not its label", {MakeText(L"Heading", {28, 100, 572, 150})}, L""},
      {L"a text above but beside the field is not its label", {MakeText(L"Elsewhere", {420, 178, 572, 196})}, L""},
      {L"a text below is not its label", {MakeText(L"Below", {28, 244, 572, 260})}, L""},
      {L"a text without words is skipped", {MakeText(L"  ", {28, 190, 572, 198}), MakeText(L"Label", {28, 170, 572, 186})},
       L"Label"},
      {L"its drawn symbols are not said", {MakeText(L"\u2714  Ticked", {28, 178, 572, 196})}, L"Ticked"},
      {L"no texts at all", {}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.why)));
    EXPECT_EQ(ui::ChildWindowLabel(c.texts, field), c.label);
  }

  // The tree names a field after its label.
  const auto elements = ui::AccessibleElements({}, {MakeText(L"Character 1 - your usual Steam account", {28, 178, 572, 196})},
                                               {{reinterpret_cast<HWND>(0x1234), field}});
  // The text is element 0 and the field is element 1; the field's name is the label found just
  // above it.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[1].role, ROLE_SYSTEM_WINDOW);
  EXPECT_EQ(elements[1].name, L"Character 1 - your usual Steam account");
}

// Names pass through SpokenText as well, so the play symbol and the tick are not read out, and the
// sublabel becomes the description.
TEST(AccessibleElements, ButtonsAndTextsAreNamedByTheirWordsAlone) {
  const auto elements = ui::AccessibleElements({MakeButton(101, L"\u25B6  Play Ann", L"Your usual Steam account", true, {})},
                                               {MakeText(L"\u2714  Steam is installed", {})}, {});
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].name, L"Play Ann");
  EXPECT_EQ(elements[0].description, L"Your usual Steam account");
  EXPECT_EQ(elements[1].name, L"Steam is installed");
}

}  // namespace

namespace {

// Progress bars come after the texts and before the child windows, so here the order is button,
// text, bar, field. The value is a whole percent: 427 is read as 42%, so the bar's number is
// divided by ten and the remainder dropped rather than rounded up to 43.
TEST(AccessibleElements, ProgressBarsComeAfterTextsWithTheirPercentAsValue) {
  const std::vector<ui::Button> buttons = {MakeButton(1, L"Close", L"", true, {0, 100, 200, 150})};
  const std::vector<ui::TextItem> texts = {MakeText(L"Installing...", {0, 0, 200, 30})};
  const std::vector<ui::ProgressBar> bars = {{L"Installing", 427, {0, 40, 200, 56}}};
  const HWND field = reinterpret_cast<HWND>(0x1234);
  // The bars are a fourth argument; the other calls in this document leave it out.
  const auto elements = ui::AccessibleElements(buttons, texts, {{field, RECT{10, 210, 190, 240}}}, bars);
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[2].role, ROLE_SYSTEM_PROGRESSBAR);
  EXPECT_EQ(elements[2].name, L"Installing");
  EXPECT_EQ(elements[2].value, L"42%");
  EXPECT_EQ(elements[2].rect.top, 40);
  EXPECT_EQ(elements[3].window, field) << "child windows stay last";
  // (100,48) lies inside the bar's rectangle, which runs from 40 to 56 down, and the bar is child
  // 3.
  EXPECT_EQ(ui::ChildAt(elements, POINT{100, 48}), 3) << "the bar under a point";
}

// A value change is sent only when the whole percent shown changes: 0 to 9 stays at 0%, 9 to 10
// goes from 0% to 1%, 420 to 429 stays at 42%, and 990 to 1000 reaches 100%. The bar is child 2,
// after the one text.
TEST(AccessibleChanges, ABarTellsReadersWhenItsPercentChanges) {
  const std::vector<ui::TextItem> texts = {MakeText(L"Installing...", {0, 0, 200, 30})};
  struct Case {
    int before;
    int after;
    bool told;
    const char* why;
  };
  const Case cases[] = {
      {0, 9, false, "still 0%"},
      {9, 10, true, "0% to 1%"},
      {420, 429, false, "still 42%"},
      {990, 1000, true, "99% to 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto before = ui::AccessibleElements({}, texts, {}, {{L"Installing", c.before, {0, 40, 200, 56}}});
    const auto after = ui::AccessibleElements({}, texts, {}, {{L"Installing", c.after, {0, 40, 200, 56}}});
    // There are no buttons on either side, so only the text and the bar are compared.
    const auto changes = ui::AccessibleChanges(before, {}, after, {});
    if (c.told) {
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_EQ(changes[0].event, static_cast<DWORD>(EVENT_OBJECT_VALUECHANGE));
      EXPECT_EQ(changes[0].child, 2);
    } else {
      EXPECT_TRUE(changes.empty());
    }
  }
  // A bar that comes or goes changes the list of children.
  const auto without = ui::AccessibleElements({}, texts, {});
  // Going from one child to two changes the children, so the reorder alone is reported.
  const auto with = ui::AccessibleElements({}, texts, {}, {{L"Installing", 0, {0, 40, 200, 56}}});
  const auto changes = ui::AccessibleChanges(without, {}, with, {});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].event, static_cast<DWORD>(EVENT_OBJECT_REORDER));
}

}  // namespace
