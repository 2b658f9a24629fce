#pragma once
// Where "Arrange the game windows now" puts the playing characters' windows: one per monitor
// while there are monitors enough, else a grid on each. Only arithmetic on rectangles.

#include <windows.h>

#include <vector>

namespace launcher {

// Columns and rows of the grid that holds `count` windows on one monitor.
struct GridShape {
  int columns = 1;
  int rows = 1;
};

// 1: the whole work area; 2: side by side; 3 and 4: quarters; 5 and 6: three by two (more
// would take further rows of three).
GridShape GridFor(int count);

// The rectangles of `count` windows, in character order, over the monitors' work areas. The
// monitors are taken from left to right (then top to bottom), so the first characters land on
// the leftmost screen. The windows are shared out as evenly as the monitors allow, the left
// ones taking one more where it does not divide. The rectangles never overlap and stay inside
// the work areas. Empty when there is no work area or nothing to place.
std::vector<RECT> ArrangeWindows(std::vector<RECT> workAreas, int count);

}  // namespace launcher
