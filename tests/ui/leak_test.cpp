// Every GDI and USER object that painting, relayouts and messages make is given back.
#include <gtest/gtest.h>

#include "tests/ui/window_fixture.h"
#include "ui/gdi.h"

namespace {

struct GuiObjects {
  long gdi;
  long user;
};

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  return TRUE;
}

BOOL CALLBACK CountWindowAndChildren(HWND window, LPARAM count) {
  CountWindow(window, count);
  EnumChildWindows(window, CountWindow, count);
  return TRUE;
}

// Wine has no GetGuiResources (it answers 0 and ERROR_CALL_NOT_IMPLEMENTED). There GDI objects
// are counted by probing handles (Wine takes a GDI handle's index alone, high word 0), and
// USER objects are the windows of this thread, the only one that makes any.
GuiObjects CountGuiObjects() {
  SetLastError(0);
  const long gdi = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  if (gdi != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
    return {gdi, static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS))};
  }
  GuiObjects counted = {0, 0};
  EnumThreadWindows(GetCurrentThreadId(), CountWindowAndChildren, reinterpret_cast<LPARAM>(&counted.user));
  // Counted after the windows: the first window call of a thread makes GDI objects of its own.
  for (ULONG_PTR index = 1; index <= 0xFFFF; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++counted.gdi;
  }
  return counted;
}

TEST(GuiObjectCount, SeesAnObjectThatIsNotGivenBack) {
  const GuiObjects before = CountGuiObjects();
  ui::UniqueBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
  EXPECT_EQ(CountGuiObjects().gdi, before.gdi + 1);
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_GT(CountGuiObjects().user, before.user);  // the first window of a thread brings an IME window
  DestroyWindow(window);
}

TEST(Leaks, RelayoutsPaintsAndMessagesGiveBackEveryObject) {
  ui_testing::RegisterPageClassOnce();
  ui_testing::SamplePage page;
  page.layout = ui_testing::SampleLayout;
  ASSERT_TRUE(page.Create(L"Leaks", ui_testing::kSampleWidth, 400, nullptr, false, nullptr));
  ShowWindow(page.hwnd, SW_SHOW);
  SetFocus(page.hwnd);
  const auto closeWith = [](int round) {
    return [round](ui::MessagePage& m) {
      if (round % 2) {
        ui_testing::Click(m, 1);
      } else {
        SendMessageW(m.hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
      }
    };
  };
  // First use creates what is kept for the life of the process: fonts, the banner, DCs.
  page.Relayout();
  UpdateWindow(page.hwnd);
  ui_testing::ShowMessageAndAct(page.hwnd, L"Heading", L"Body", {L"Yes", L"No"}, true, closeWith(0));
  ui_testing::ShowMessageAndAct(page.hwnd, L"Heading", L"Body", {L"Yes", L"No"}, false, closeWith(1));
  ui_testing::Pump();
  const GuiObjects before = CountGuiObjects();
  const int paintsBefore = page.paints;

  for (int i = 0; i < 1000; ++i) {
    page.hover = i % 13;
    page.pressed = i % 3 ? -1 : page.hover;
    page.Relayout();
    UpdateWindow(page.hwnd);
  }
  EXPECT_EQ(page.paints, paintsBefore + 1000);
  for (int i = 0; i < 100; ++i) {
    const int result =
        ui_testing::ShowMessageAndAct(page.hwnd, L"Heading", L"Body", {L"Yes", L"No"}, i % 3 == 0, closeWith(i));
    ASSERT_EQ(result, i % 2 ? 1 : -1);
  }
  ui_testing::Pump();

  const GuiObjects after = CountGuiObjects();
  EXPECT_EQ(after.gdi, before.gdi);
  EXPECT_EQ(after.user, before.user);
  DestroyWindow(page.hwnd);
}

}  // namespace
