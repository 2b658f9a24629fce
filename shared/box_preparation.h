#pragma once
// Makes the Steam seen inside a box forget the computer's sign-in. Runs inside the box, whose
// platform keeps every change there.

#include <string>

namespace shared {

// The marker's content: informative only, its existence is what counts.
inline constexpr char kBoxReadyMarkerText[] = "This box's Steam was readied by Velmora Dodududi.\r\n";

// Whether a box of this name may be readied: only the boxes of characters 2 to 9.
bool IsPreparableBox(const std::wstring& boxName);

// Deletes Steam's remembered sign-in, sets Steam's sign-in values and writes the box-ready
// marker; true when the marker was written completely. Run in no box or in a box that is not
// one of the characters', it changes nothing and gives false.
bool PrepareBoxSteam();

}  // namespace shared
