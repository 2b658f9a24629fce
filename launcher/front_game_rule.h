#pragma once

namespace launcher {

// Which way one character's game goes when the game in front is to run at full speed.

// What a pass does to one character's game.
enum class PriorityChange { None, Lower, Restore };

// `tied`: the game is a shown character's (its number at most the count); `inFront`: it owns
// the foreground window; `lowered`: this launcher runs it at below-normal priority now.
PriorityChange GamePriorityChange(bool switchOn, bool tied, bool inFront, bool lowered);

}  // namespace launcher
