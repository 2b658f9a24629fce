#pragma once
// Each character's game window: where it is noted while the game runs, put back there when the
// game starts again, and all of them arranged at once. The game windows belong to other
// processes and are only ever moved asynchronously, so a game that does not answer never holds
// up the launcher.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/window_place_rules.h"

namespace launcher {

inline constexpr wchar_t kWindowPlacesSection[] = L"WindowPlaces";

// What the launcher knows of one character's game window during one game.
struct GameWindowTrack {
  DWORD gameProcessId = 0;  // the game this record follows; a new game starts a new record
  bool settled = false;     // its first sight was dealt with: put back, or left to the game
  std::wstring noted;       // its place as last noted, in the settings file's form
};

// The settings file's key of character n's place: "Character" and the number.
std::wstring WindowPlaceKey(int n);
std::optional<WindowPlace> LoadWindowPlace(int n);
void SaveWindowPlace(int n, const WindowPlace& place);

// The monitors' rectangles and work areas in screen pixels.
std::vector<RECT> MonitorRects();
std::vector<RECT> MonitorWorkAreas();

// Where the window is now; nothing while it is minimised, full screen or gone.
std::optional<WindowPlace> ReadWindowPlace(HWND window);
bool IsFullScreen(HWND window);
// Moves the window to `place` without activating it and without waiting for its program.
void MoveWindowTo(HWND window, const WindowPlace& place);
// The game's window of the process, shown or still hidden; null when it has none yet.
HWND FindGameWindowOfProcess(DWORD processId);

// One monitor pass's look at character n's game window. `game` is its game process (0: none
// playing) and `shown` the game's visible window, null while there is none. On the first sight
// of a new game's window, shown or not, the remembered place is used when `restore` is set and
// it fits the monitors; afterwards every change of place is noted in the settings file.
void FollowGameWindow(GameWindowTrack& track, int n, DWORD game, HWND shown, bool restore);

// Lays the windows out without overlap (window_arrange) in the order given, character numbers
// with their windows, and notes the places given as the player's own. Returns how many moved.
int ArrangeGameWindows(const std::vector<std::pair<int, HWND>>& windows, GameWindowTrack* tracks);

}  // namespace launcher
