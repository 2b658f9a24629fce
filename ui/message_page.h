#pragma once
// The one modal message of the launcher side: a heading, a paragraph and a row of buttons.

#include <string>
#include <vector>

#include "ui/page.h"

namespace ui {

class MessagePage : public Page {
 public:
  int Layout(int width) override;
  void OnButton(int id) override;

  std::wstring heading;
  std::wstring body;
  std::vector<std::wstring> labels;
  bool warning = false;
  int result = -1;  // index of the pressed button, -1 while none
};

// The left edge of the first of a message's buttons and their width: right-aligned in the
// inner width, at most maxWidth wide each, gap apart (lengths already scaled).
struct ButtonRow {
  int firstLeft;
  int width;
  int gap;
};
ButtonRow MessageButtonRow(int count, int left, int innerWidth, int gap, int maxWidth);
// The width of each button of a message's row. Each gets the row's width (MessageButtonRow),
// but a label wider than that ("Open the Steam website") gets the width it needs, taken from
// the buttons whose labels leave room, so that no label loses its end. needs: each label's
// width with its padding. When the row cannot hold every label, every button gets the row's
// width as before and a label too long ends with an ellipsis.
std::vector<int> MessageButtonWidths(const std::vector<int>& needs, int innerWidth, int gap, int maxWidth);

// Sent to a hidden owner before a message is shown over it, so that it can come into view
// with the message; an owner that does not handle it stays as it is.
inline constexpr UINT kMessageOverHiddenOwner = WM_APP + 32;

// Shows a modal message over the owner (which may be null) and returns the index of the
// button pressed, or -1 if the window was closed without one or could not be created.
// No labels show a single "OK".
int ShowMessage(HWND owner, const std::wstring& heading, const std::wstring& body,
                const std::vector<std::wstring>& buttons, bool warning);

}  // namespace ui
