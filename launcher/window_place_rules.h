#pragma once
// The remembered place of a character's game window as kept in the settings file, and the
// rules for when it may be used. Only text and rectangles: the windows are in window_places.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace launcher {

// Where a game window was: its normal (not maximised) rectangle in screen pixels, whether it
// was maximised, and the rectangle of the monitor it was on, which names that monitor.
struct WindowPlace {
  RECT normal{};
  bool maximized = false;
  RECT monitor{};
};

bool operator==(const WindowPlace& a, const WindowPlace& b);

// Nine decimal integers separated by commas: the normal rectangle's left, top, right and
// bottom, 1 when maximised and 0 when not, then the monitor's left, top, right and bottom.
std::wstring FormatWindowPlace(const WindowPlace& place);
// The place written by FormatWindowPlace; nothing for anything else, so a damaged or
// hand-edited value falls back to the game's own placement.
std::optional<WindowPlace> ParseWindowPlace(const std::wstring& text);

// Whether a remembered place can be used on the monitors there are now: its monitor must still
// be there with the same rectangle, and at least half of the window must lie on some screen.
bool PlaceFitsMonitors(const WindowPlace& place, const std::vector<RECT>& monitors);

// Some systems report another program's maximised window with its maximised rectangle as the
// normal one, and restoring it would then fill the screen. A maximised place whose normal
// rectangle covers its whole monitor takes the normal rectangle of the place noted `before`
// on the same monitor; without one it stays as it is.
WindowPlace WithKnownNormal(const WindowPlace& now, const std::optional<WindowPlace>& before);

// Whether a window is the game's full screen: it has no frame and covers its whole monitor.
// Such a window is the player's choice and is never moved or noted.
bool IsFullScreenWindow(LONG_PTR style, const RECT& window, const RECT& monitor);

}  // namespace launcher
