// A launcher that cannot start: it ends at once with 1, before any window, as a launcher whose
// files are damaged or whose libraries are missing would. The setup's update tests carry it in
// place of the real launcher.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 1; }
