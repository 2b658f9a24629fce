// A launcher that cannot start, as one whose files are damaged or whose libraries are missing
// would be: it ends at once with 1, before any window; or, built with VELMORA_HUNG_LAUNCHER, it
// hangs without ever putting a window up. The setup's update tests carry it in place of the
// real launcher.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
#ifdef VELMORA_HUNG_LAUNCHER
  Sleep(INFINITE);
#endif
  return 1;
}
