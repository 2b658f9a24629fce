// Readies the Steam of the box it runs in, as the launcher's box-preparation run does: exit
// code 0 when the marker was written, 1 otherwise.
#include "shared/box_preparation.h"

using namespace shared;  // the platform layer under test

int wmain() { return PrepareBoxSteam() ? 0 : 1; }
