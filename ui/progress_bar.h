#pragma once
// A progress bar drawn by the page like its buttons: a rounded track in the plain buttons'
// colours that fills from the left in the green of the main buttons. Screen readers get it as
// a progress bar whose value is the whole percent done.

#include <windows.h>

#include <string>

namespace ui {

// A bar's value runs from 0 to this (thousandths, so that it moves in small steps).
inline constexpr int kProgressMax = 1000;

struct ProgressBar {
  std::wstring name;  // what readers call it
  int value = 0;      // 0 to kProgressMax
  RECT rect = {};     // client coordinates
};

// The x where the filled part ends: the track's left edge at 0, its right edge at the maximum;
// values outside 0 to kProgressMax count as the nearest end.
int ProgressFillRight(const RECT& track, int value);
// The value as readers hear it: whole percent done, rounded down ("0%" to "100%").
std::wstring ProgressValueText(int value);
// Draws the bar at the page's DPI.
void DrawProgressBar(HDC dc, const ProgressBar& bar, int dpi);

}  // namespace ui
