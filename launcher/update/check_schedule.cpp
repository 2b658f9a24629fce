#include "launcher/update/check_schedule.h"

namespace launcher {

bool UpdateCheckDue(const UpdateCheckSchedule& schedule, const UpdateCheckMoment& moment) {
  // A start waits on Steam and the platform; a download beside it would only slow it down.
  if (!moment.switchOn || moment.characterStarting) return false;
  if (schedule.underWay || schedule.versionReady) return false;
  return moment.now >= schedule.nextCheck;
}

}  // namespace launcher
