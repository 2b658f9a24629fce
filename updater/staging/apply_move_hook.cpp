// Kept alone in its own file: a test build that defines OnApplyMove itself links its own
// instead of this one.
#include "updater/staging/apply_move_hook.h"

namespace freshen {

void OnApplyMove(int) {}

}  // namespace freshen
