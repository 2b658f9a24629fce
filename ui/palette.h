#pragma once
// The colours the pages share with the toolkit.

#include <windows.h>

namespace ui {

inline constexpr COLORREF kPageBackground = RGB(251, 246, 236);
inline constexpr COLORREF kText = RGB(36, 30, 24);
inline constexpr COLORREF kSecondaryText = RGB(94, 85, 74);
inline constexpr COLORREF kWarningText = RGB(183, 28, 28);
inline constexpr COLORREF kSuccessText = RGB(46, 125, 50);
inline constexpr COLORREF kFocusRing = RGB(36, 30, 24);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace ui
