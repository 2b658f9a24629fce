#include "launcher/roster_layout.h"

namespace launcher {

RosterMetrics RosterMetricsFor(int k) {
  RosterMetrics m;
  m.quarterBanner = k <= 3;  // keeps the banner picture's 4:1 shape while there is room
  m.showIntro = k <= 4;
  if (k < 4) {
    m.buttonHeight = 96;
    m.gap = 16;
  } else if (k == 4) {
    m.buttonHeight = 80;
    m.gap = 10;
  } else {
    m.buttonHeight = 68;
    m.gap = 10;
  }
  m.playAllHeight = k <= 3 ? 84 : 64;
  m.showAddButton = k != 6;
  return m;
}

RosterMetrics CompactRosterMetricsFor(int k) {
  RosterMetrics m;
  m.bannerHeight = 60;
  m.buttonHeight = 60;  // still holds the two lines of a character's caption
  m.gap = 8;
  m.playAllHeight = 60;
  m.showAddButton = k != 6;
  return m;
}

}  // namespace launcher
