#pragma once

namespace launcher {

// The launcher page's geometry for a number of characters, at 96 DPI (the page scales it).

struct RosterMetrics {
  bool quarterBanner = false;  // banner height width / 4 instead of bannerHeight
  int bannerHeight = 90;
  bool showIntro = false;      // the "Press a button ..." sentence above the buttons
  int buttonHeight = 0;        // character buttons
  int gap = 0;                 // between character buttons
  int playAllHeight = 0;
  bool showAddButton = false;
};

RosterMetrics RosterMetricsFor(int characterCount);
// The denser arrangement for a screen too low for the page as designed: a flatter banner, no
// sentence above the buttons, lower buttons closer together.
RosterMetrics CompactRosterMetricsFor(int characterCount);

}  // namespace launcher
