/*
 * Computes where a group of windows goes. Work areas with no area are dropped and the rest are
 * ordered left to right, then top to bottom. The count is shared out among the monitors, the first
 * ones taking the remainder, and each monitor's share is laid out in the grid GridFor picks for
 * it.
 */
#include "launcher/window_arrange.h"

#include <algorithm>

namespace launcher {

GridShape GridFor(int count) {
  if (count <= 1) return {1, 1};
  if (count == 2) return {2, 1};
  if (count <= 4) return {2, 2};
  // Three columns, with rows rounded up: 7 windows give 3 by 3 and leave two cells empty.
  return {3, (count + 2) / 3};
}

std::vector<RECT> ArrangeWindows(std::vector<RECT> workAreas, int count) {
  std::vector<RECT> places;
  workAreas.erase(std::remove_if(workAreas.begin(), workAreas.end(),
                                 [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }),
                  workAreas.end());
  if (workAreas.empty() || count <= 0) return places;
  std::stable_sort(workAreas.begin(), workAreas.end(), [](const RECT& a, const RECT& b) {
    return a.left != b.left ? a.left < b.left : a.top < b.top;
  });

  const int monitors = static_cast<int>(workAreas.size());
  for (int m = 0; m < monitors && static_cast<int>(places.size()) < count; ++m) {
    // For 5 windows on 2 monitors, 5/2 gives 2 each and monitor 0 takes the remainder, so 3 and 2.
    const int here = count / monitors + (m < count % monitors ? 1 : 0);
    const GridShape grid = GridFor(here);
    const RECT& area = workAreas[m];
    const long width = area.right - area.left;
    const long height = area.bottom - area.top;
    for (int i = 0; i < here; ++i) {
      const int column = i % grid.columns;
      const int row = i / grid.columns;
      // Edges computed from the area's own edges, so neighbours share them exactly and the
      // rounding never leaves a gap or an overlap.
      places.push_back(RECT{area.left + static_cast<LONG>(width * column / grid.columns),
                            area.top + static_cast<LONG>(height * row / grid.rows),
                            area.left + static_cast<LONG>(width * (column + 1) / grid.columns),
                            area.top + static_cast<LONG>(height * (row + 1) / grid.rows)});
    }
  }
  return places;
}

}  // namespace launcher
