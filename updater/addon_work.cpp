#include "updater/addon_work.h"

namespace freshen {

// Addons are not part of this build yet: the run goes on with its result as it is.
AddonWorkResult RunAddonWork(const RunSettings&, const AddonWorkInput&, int result) {
  AddonWorkResult work;
  work.result = result;
  return work;
}

}  // namespace freshen
