#pragma once

namespace launcher {

// The launcher page's geometry for a number of characters, at 96 DPI (the page scales it).

struct RosterMetrics {
  bool quarterBanner = false;  // banner height width / 4 instead of 90
  bool showIntro = false;      // the "Press a button ..." sentence above the buttons
  int buttonHeight = 0;        // character buttons
  int gap = 0;                 // between character buttons
  int playAllHeight = 0;
  bool showAddButton = false;
};

RosterMetrics RosterMetricsFor(int characterCount);

}  // namespace launcher
