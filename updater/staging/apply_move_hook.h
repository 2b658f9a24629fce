#pragma once
// The point between two file moves of an apply, where a test build can end the process.

namespace freshen {

// Called after every file an apply moves; it does nothing in Freshen.exe. A test build links
// its own, which ends the process between two moves, as a power cut or a kill would.
void OnApplyMove(int movesDone);

}  // namespace freshen
