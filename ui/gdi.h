#pragma once
// Owner types for GDI objects and device contexts. Painting code never calls DeleteObject,
// DeleteDC, ReleaseDC or EndPaint itself; the owners do, in the reverse order of their
// declaration, so a selected object is always selected out before it is deleted.

#include <windows.h>

#include "owners/owner.h"

namespace ui {

using owners::Owner;

template <typename Handle>
struct GdiObjectTraits {  // pens, brushes, bitmaps, fonts: invalid is null
  using Value = Handle;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::DeleteObject(v); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
  using Value = HDC;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::DeleteDC(v); }
};

using UniquePen = Owner<GdiObjectTraits<HPEN>>;
using UniqueBrush = Owner<GdiObjectTraits<HBRUSH>>;
using UniqueBitmap = Owner<GdiObjectTraits<HBITMAP>>;
using UniqueFont = Owner<GdiObjectTraits<HFONT>>;
using UniqueRegion = Owner<GdiObjectTraits<HRGN>>;
using UniqueMemoryDc = Owner<MemoryDcTraits>;

// A window's DC from GetDC; ReleaseDC needs the window as well.
class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a DC for one scope; the previous object goes back on exit.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(object ? ::SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (old_) ::SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// BeginPaint and EndPaint of one WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND window) noexcept : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  ~PaintScope() { ::EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Get() const noexcept { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_ = {};
  HDC dc_;
};

}  // namespace ui
