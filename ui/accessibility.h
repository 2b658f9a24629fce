#pragma once
// Screen readers' view of a page through the system's accessibility interface: the page answers
// WM_GETOBJECT with an IAccessible whose children are its buttons and texts, and tells readers
// where the keyboard focus went.

#include <windows.h>

#include <vector>

#include "ui/com.h"
#include "ui/page.h"

namespace ui {

// Posted to a page window to press the button with the id in wParam, as a click would.
UINT ReaderPressMessage();

// WM_GETOBJECT: for OBJID_CLIENT the page's accessible object, made on the first request and
// kept in `object` until DisconnectAccessible; any other object id gets the default answer.
LRESULT AnswerGetObject(Page& page, UniqueCom<IUnknown>& object, WPARAM wParam, LPARAM lParam);
// The page is going: every later call on the object, by whoever still holds it, fails with
// RPC_E_DISCONNECTED, and the page's reference is released.
void DisconnectAccessible(UniqueCom<IUnknown>& object);
// Tells readers that the keyboard focus is now on button `index` of the page's window.
void NotifyFocusedButton(HWND window, int index);

// Tells readers what a new layout changed: names, descriptions and states of children, or a
// reordered list when children came or went.
void NotifyLayoutChanges(HWND window, const std::vector<Button>& buttonsBefore, const std::vector<TextItem>& textsBefore,
                         const std::vector<Button>& buttonsAfter, const std::vector<TextItem>& textsAfter,
                         const std::vector<ProgressBar>& barsBefore = {}, const std::vector<ProgressBar>& barsAfter = {});

}  // namespace ui
