#include "ui/progress_bar.h"

#include <algorithm>

#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace ui {

namespace {

// The plain button's fill and border for the track, the green button's fill for the done part.
constexpr COLORREF kTrackFill = RGB(233, 225, 211);
constexpr COLORREF kTrackBorder = RGB(201, 190, 172);
constexpr COLORREF kDoneFill = RGB(46, 125, 50);

using UniqueRegion = Owner<GdiObjectTraits<HRGN>>;

}  // namespace

int ProgressFillRight(const RECT& track, int value) {
  const int clamped = std::clamp(value, 0, kProgressMax);
  return track.left + MulDiv(track.right - track.left, clamped, kProgressMax);
}

std::wstring ProgressValueText(int value) {
  return std::to_wstring(std::clamp(value, 0, kProgressMax) * 100 / kProgressMax) + L"%";
}

void DrawProgressBar(HDC dc, const ProgressBar& bar, int dpi) {
  const RECT& r = bar.rect;
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Fully rounded ends, as high as the bar.
  const int corner = r.bottom - r.top;
  {
    UniqueBrush fill(CreateSolidBrush(kTrackFill));
    UniquePen border(CreatePen(PS_SOLID, Scale(1, dpi), kTrackBorder));
    SelectedObject brush(dc, fill.Get());
    SelectedObject pen(dc, border.Get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
  }
  const int fillRight = ProgressFillRight(r, bar.value);
  if (fillRight <= r.left) return;
  // The done part is the track's own rounded shape cut off at the fill's end, so a short fill
  // keeps the rounded left end.
  UniqueRegion track(CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, corner, corner));
  UniqueRegion done(CreateRectRgn(r.left, r.top, fillRight, r.bottom));
  if (!track || !done) return;
  CombineRgn(done.Get(), done.Get(), track.Get(), RGN_AND);
  UniqueBrush green(CreateSolidBrush(kDoneFill));
  FillRgn(dc, done.Get(), green.Get());
}

}  // namespace ui
