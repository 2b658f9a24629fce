/*
 * A game is lowered only when the switch is on, it is tied and not in front; otherwise an earlier
 * lowering is undone.
 */
#include "launcher/front_game_rule.h"

namespace launcher {

PriorityChange GamePriorityChange(bool switchOn, bool tied, bool inFront, bool lowered) {
  const bool wantLow = switchOn && tied && !inFront;
  if (wantLow && !lowered) return PriorityChange::Lower;
  if (!wantLow && lowered) return PriorityChange::Restore;
  return PriorityChange::None;
}

}  // namespace launcher
