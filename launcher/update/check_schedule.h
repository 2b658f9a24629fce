#pragma once
// When the windowed launcher looks for a new version: once its window is up, then once a day,
// never while a character is starting, while a look is under way or a version waits for the
// player, and never with the switch off.

#include <cstdint>

namespace launcher {

inline constexpr uint64_t kUpdateCheckIntervalMs = 24ull * 60 * 60 * 1000;

struct UpdateCheckSchedule {
  uint64_t nextCheck = 0;   // tick count; 0: as soon as the rest allows
  bool underWay = false;    // a look runs on its thread
  bool versionReady = false;
};

// What the launcher is doing at the moment the rule is asked.
struct UpdateCheckMoment {
  uint64_t now = 0;
  bool switchOn = true;
  bool characterStarting = false;  // a start, a paced "Play all" or a box wait is under way
};

bool UpdateCheckDue(const UpdateCheckSchedule& schedule, const UpdateCheckMoment& moment);

}  // namespace launcher
