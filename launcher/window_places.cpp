#include "launcher/window_places.h"

#include <string_view>

#include "launcher/window_arrange.h"
#include "shared/log.h"
#include "shared/settings.h"

using namespace shared;

namespace launcher {

namespace {

// The game and the launcher may see different pixels: a game that is not DPI aware gets scaled
// coordinates. Places are read, kept and given in the monitors' own pixels, whatever the
// awareness of the thread that asks.
class PhysicalPixels {
 public:
  PhysicalPixels() : previous_(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {}
  ~PhysicalPixels() {
    if (previous_) SetThreadDpiAwarenessContext(previous_);
  }
  PhysicalPixels(const PhysicalPixels&) = delete;
  PhysicalPixels& operator=(const PhysicalPixels&) = delete;

 private:
  DPI_AWARENESS_CONTEXT previous_;
};

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<MONITORINFO>*>(context)->push_back(info);
  return TRUE;
}

std::vector<MONITORINFO> Monitors() {
  std::vector<MONITORINFO> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::optional<MONITORINFO> MonitorOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return info;
}

struct GameWindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchAnyGameWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<GameWindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId) return TRUE;
  constexpr std::wstring_view kSuffix = L"WindowsClass";
  wchar_t buffer[129] = {};
  const int length = GetClassNameW(window, buffer, 129);
  const std::wstring_view name(buffer, length > 0 ? length : 0);
  if (name.size() < kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return TRUE;
  search->found = window;
  return FALSE;
}

std::wstring CharacterWords(int n) { return L"character " + std::to_wstring(n); }

// The first sight of a new game's window: put back where it was, or left where the game put it.
void SettleGameWindow(GameWindowTrack& track, int n, HWND window, bool restore) {
  const std::optional<WindowPlace> current = ReadWindowPlace(window);
  std::optional<WindowPlace> stored;
  if (restore && current) {
    stored = LoadWindowPlace(n);
    if (stored && !PlaceFitsMonitors(*stored, MonitorRects())) {
      WriteLog(L"left the game window of " + CharacterWords(n) + L" where the game put it: its place last time (" +
               FormatWindowPlace(*stored) + L") is off the monitors there are now");
      stored.reset();
    }
  }
  // Maximising shows a window: one still hidden waits for the game to show it.
  if (stored && stored->maximized && !IsWindowVisible(window)) return;
  track.settled = true;
  if (stored) {
    if (!(*stored == *current)) {
      MoveWindowTo(window, *stored);
      WriteLog(L"put the game window of " + CharacterWords(n) + L" back where it was");
    }
    track.noted = FormatWindowPlace(*stored);
  } else {
    // Where the game put it is not noted: only a place the player chose is worth keeping.
    track.noted = current ? FormatWindowPlace(*current) : L"";
  }
}

}  // namespace

std::wstring WindowPlaceKey(int n) { return L"Character" + std::to_wstring(n); }

std::optional<WindowPlace> LoadWindowPlace(int n) {
  wchar_t buffer[128] = {};
  GetPrivateProfileStringW(kWindowPlacesSection, WindowPlaceKey(n).c_str(), L"", buffer, 128,
                           SettingsFilePath().c_str());
  return ParseWindowPlace(buffer);
}

void SaveWindowPlace(int n, const WindowPlace& place) {
  // A failed write only loses the place: the game then opens where it likes next time.
  WritePrivateProfileStringW(kWindowPlacesSection, WindowPlaceKey(n).c_str(), FormatWindowPlace(place).c_str(),
                             SettingsFilePath().c_str());
}

std::vector<RECT> MonitorRects() {
  PhysicalPixels pixels;
  std::vector<RECT> rects;
  for (const MONITORINFO& info : Monitors()) rects.push_back(info.rcMonitor);
  return rects;
}

std::vector<RECT> MonitorWorkAreas() {
  PhysicalPixels pixels;
  std::vector<RECT> rects;
  for (const MONITORINFO& info : Monitors()) rects.push_back(info.rcWork);
  return rects;
}

std::optional<WindowPlace> ReadWindowPlace(HWND window) {
  PhysicalPixels pixels;
  RECT bounds{};
  if (IsIconic(window) || !GetWindowRect(window, &bounds)) return std::nullopt;
  const std::optional<MONITORINFO> monitor = MonitorOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
  if (!monitor) return std::nullopt;
  if (IsFullScreenWindow(GetWindowLongPtrW(window, GWL_STYLE), bounds, monitor->rcMonitor)) return std::nullopt;
  WindowPlace place;
  place.monitor = monitor->rcMonitor;
  place.maximized = IsZoomed(window) != FALSE;
  place.normal = bounds;
  if (place.maximized) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return std::nullopt;
    // The normal rectangle is in workspace coordinates, which start at the primary monitor's
    // work area rather than at the screen's corner.
    const std::optional<MONITORINFO> primary = MonitorOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    const LONG dx = primary ? primary->rcWork.left - primary->rcMonitor.left : 0;
    const LONG dy = primary ? primary->rcWork.top - primary->rcMonitor.top : 0;
    const RECT& r = placement.rcNormalPosition;
    place.normal = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  }
  return place;
}

bool IsFullScreen(HWND window) {
  PhysicalPixels pixels;
  RECT bounds{};
  if (!GetWindowRect(window, &bounds)) return false;
  const std::optional<MONITORINFO> monitor = MonitorOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
  return monitor && IsFullScreenWindow(GetWindowLongPtrW(window, GWL_STYLE), bounds, monitor->rcMonitor);
}

void MoveWindowTo(HWND window, const WindowPlace& place) {
  PhysicalPixels pixels;
  // Asynchronous: the move is queued to the game's own thread, so a hung game never blocks us.
  constexpr UINT kFlags = SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
  if (IsWindowVisible(window) && (IsZoomed(window) || IsIconic(window))) ShowWindowAsync(window, SW_SHOWNOACTIVATE);
  const RECT& r = place.normal;
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, kFlags);
  // Maximised on the monitor its normal rectangle is on, which is the remembered one.
  if (place.maximized) ShowWindowAsync(window, SW_MAXIMIZE);
}

HWND FindGameWindowOfProcess(DWORD processId) {
  GameWindowSearch search{processId, nullptr};
  EnumWindows(MatchAnyGameWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void FollowGameWindow(GameWindowTrack& track, int n, DWORD game, HWND shown, bool restore) {
  if (game == 0) {
    track = GameWindowTrack{};
    return;
  }
  if (track.gameProcessId != game) track = GameWindowTrack{game};
  if (!track.settled) {
    // A game that loads before it shows its window is placed while the window is still hidden,
    // so the player never sees it jump. The extra walk of the windows lasts only until then.
    HWND window = shown ? shown : FindGameWindowOfProcess(game);
    if (window) SettleGameWindow(track, n, window, restore);
    return;
  }
  if (!shown) return;
  std::optional<WindowPlace> place = ReadWindowPlace(shown);
  if (!place) return;
  place = WithKnownNormal(*place, ParseWindowPlace(track.noted));
  std::wstring text = FormatWindowPlace(*place);
  if (text == track.noted) return;
  SaveWindowPlace(n, *place);
  track.noted = std::move(text);
}

int ArrangeGameWindows(const std::vector<std::pair<int, HWND>>& windows, GameWindowTrack* tracks) {
  const std::vector<RECT> places = ArrangeWindows(MonitorWorkAreas(), static_cast<int>(windows.size()));
  for (size_t i = 0; i < places.size(); ++i) {
    const auto& [n, window] = windows[i];
    WindowPlace place;
    place.normal = places[i];
    {
      PhysicalPixels pixels;
      const std::optional<MONITORINFO> monitor = MonitorOf(MonitorFromRect(&places[i], MONITOR_DEFAULTTONEAREST));
      if (monitor) place.monitor = monitor->rcMonitor;
    }
    MoveWindowTo(window, place);
    SaveWindowPlace(n, place);
    tracks[n].settled = true;
    tracks[n].noted = FormatWindowPlace(place);
  }
  WriteLog(L"arranged " + std::to_wstring(places.size()) + L" game windows");
  return static_cast<int>(places.size());
}

}  // namespace launcher
