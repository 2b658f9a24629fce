/*
 * Converts a WindowPlace to and from a text of nine comma-separated integers and decides when such
 * a place may be reused. Parsing is strict: exactly nine fields, each an optional minus and up to
 * six digits within ±32767, the maximised flag 0 or 1, and both rectangles with a positive area;
 * anything else gives nothing. The fitting checks work only on plain rectangles, summing overlap
 * areas across monitors.
 */
#include "launcher/window_place_rules.h"

#include <array>
#include <cwchar>

namespace launcher {

namespace {

// Window coordinates on Windows fit in 16 signed bits; anything beyond comes from a damaged file.
constexpr long kLargestCoordinate = 32767;
constexpr size_t kFieldCount = 9;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

long long Area(const RECT& r) {
  // The 64-bit product keeps a large width times height from overflowing long.
  return HasArea(r) ? static_cast<long long>(r.right - r.left) * (r.bottom - r.top) : 0;
}

// The intersection of two rectangles; when they do not meet it has no area, and Area gives 0.
RECT Overlap(const RECT& a, const RECT& b) {
  return RECT{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// One field: an optional minus and one to six digits, within the coordinate range.
bool ParseField(const std::wstring& text, size_t begin, size_t end, long* value) {
  size_t i = begin;
  const bool negative = i < end && text[i] == L'-';
  if (negative) ++i;
  // A lone "-" or an empty field fails here. At most six digits keeps `result` far from overflow
  // before the range check.
  if (i == end || end - i > 6) return false;
  long result = 0;
  for (; i < end; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    result = result * 10 + (text[i] - L'0');
  }
  if (result > kLargestCoordinate) return false;
  *value = negative ? -result : result;
  return true;
}

}  // namespace

bool operator==(const WindowPlace& a, const WindowPlace& b) {
  return SameRect(a.normal, b.normal) && a.maximized == b.maximized && SameRect(a.monitor, b.monitor);
}

std::wstring FormatWindowPlace(const WindowPlace& place) {
  const long fields[kFieldCount] = {place.normal.left,  place.normal.top,    place.normal.right,
                                    place.normal.bottom, place.maximized ? 1 : 0, place.monitor.left,
                                    place.monitor.top,  place.monitor.right, place.monitor.bottom};
  std::wstring text;
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (i != 0) text += L',';
    text += std::to_wstring(fields[i]);
  }
  return text;
}

std::optional<WindowPlace> ParseWindowPlace(const std::wstring& text) {
  std::array<long, kFieldCount> fields{};
  size_t begin = 0;
  for (size_t i = 0; i < kFieldCount; ++i) {
    size_t end = text.find(L',', begin);
    if (end == std::wstring::npos) end = text.size();
    const bool last = i + 1 == kFieldCount;
    // "1,2,3" fails at the third field, which reaches the end without being last; a trailing comma
    // fails at the ninth, which is last but stops at a comma.
    if ((end == text.size()) != last) return std::nullopt;  // too few or too many fields
    if (!ParseField(text, begin, end, &fields[i])) return std::nullopt;
    // Steps past the comma; after the ninth field the value is never used.
    begin = end + 1;
  }
  if (fields[4] != 0 && fields[4] != 1) return std::nullopt;
  WindowPlace place;
  place.normal = RECT{fields[0], fields[1], fields[2], fields[3]};
  place.maximized = fields[4] == 1;
  place.monitor = RECT{fields[5], fields[6], fields[7], fields[8]};
  if (!HasArea(place.normal) || !HasArea(place.monitor)) return std::nullopt;
  return place;
}

bool PlaceFitsMonitors(const WindowPlace& place, const std::vector<RECT>& monitors) {
  bool monitorThere = false;
  long long onScreen = 0;
  for (const RECT& monitor : monitors) {
    if (SameRect(monitor, place.monitor)) monitorThere = true;
    onScreen += Area(Overlap(place.normal, monitor));
  }
  // At least half the window's area must be on screen: for a 1000 by 800 window, 400000 pixels on
  // monitors pass and 399999 fail.
  return monitorThere && HasArea(place.normal) && 2 * onScreen >= Area(place.normal);
}

WindowPlace WithKnownNormal(const WindowPlace& now, const std::optional<WindowPlace>& before) {
  const RECT& n = now.normal;
  const RECT& m = now.monitor;
  const bool coversMonitor = n.left <= m.left && n.top <= m.top && n.right >= m.right && n.bottom >= m.bottom;
  // Covering the monitor is not enough on its own: the place must be maximised, and the earlier
  // place must name the same monitor rectangle.
  if (!now.maximized || !coversMonitor || !before || !SameRect(before->monitor, m)) return now;
  WindowPlace known = now;
  known.normal = before->normal;
  return known;
}

bool IsFullScreenWindow(LONG_PTR style, const RECT& window, const RECT& monitor) {
  // WS_CAPTION is two style bits, so both must be set to count as a caption; a sizing frame alone
  // also counts as framed.
  const bool framed = (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0;
  return !framed && window.left <= monitor.left && window.top <= monitor.top && window.right >= monitor.right &&
         window.bottom >= monitor.bottom;
}

}  // namespace launcher
