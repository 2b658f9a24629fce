#pragma once
// DPI scaling: every length is written at 96 DPI and scaled to the window's DPI here.

#include <windows.h>

namespace ui {

// value * dpi / 96, rounded to nearest.
int Scale(int value, int dpi);
// The effective DPI of a monitor, or 96 where the system cannot tell.
int MonitorDpi(HMONITOR monitor);

}  // namespace ui
