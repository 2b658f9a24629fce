/*
 * Decides from the seen timestamps alone whether a launcher started, failed or is still pending.
 */
#include "setup/launcher_start_rule.h"

namespace setup {

LauncherStart JudgeLauncherStart(const LauncherStartSeen& seen) {
  if (seen.ended) return LauncherStart::Failed;
  if (seen.windowSeenAt != 0) {
    // Once its window was seen, the start limit no longer applies.
    return seen.now - seen.windowSeenAt >= kLauncherSettleMs ? LauncherStart::Started : LauncherStart::Waiting;
  }
  return seen.now - seen.startedAt >= kLauncherStartLimitMs ? LauncherStart::Failed : LauncherStart::Waiting;
}

}  // namespace setup
