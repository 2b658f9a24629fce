// The options page's key fields: one system hot-key control per character and one for the
// next-game key, below the keys' switch while it is on, each followed by what keeps its key
// from working (given twice, or held by another program).

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "launcher/character_keys.h"
#include "launcher/options_page.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/palette.h"

using namespace shared;

namespace launcher {

namespace {

// Design sizes at 96 DPI.
constexpr int kFieldWidth = 240;
constexpr int kFieldHeight = 34;
constexpr int kRowGap = 8;
constexpr int kLabelGap = 16;  // between a row's name and its field
constexpr int kLabelDrop = 7;  // the name's top below the field's, so that both read as one line
constexpr int kFieldPoints = 13;

// The hot-key control lives in the common controls, loaded from the system folder only (as the
// toolkit's tooltips load them) the first time a field is made.
bool HotKeyControlsReady() {
  static const bool ready = [] {
    HMODULE comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!comctl) return false;
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init = reinterpret_cast<InitFunction>(GetProcAddress(comctl, "InitCommonControlsEx"));
    const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_HOTKEY_CLASS};
    return init && init(&classes);
  }();
  return ready;
}

// The hot-key control tells its parent nothing when it takes the keyboard; the page scrolls a
// field into view on EN_SETFOCUS, as an edit field sends it, so the field says so itself.
WNDPROC hotKeyControlProc = nullptr;

LRESULT CALLBACK KeyFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) {
    SendMessageW(GetParent(field), WM_COMMAND, MAKEWPARAM(0, EN_SETFOCUS), reinterpret_cast<LPARAM>(field));
  }
  return CallWindowProcW(hotKeyControlProc, field, message, wParam, lParam);
}

HWND MakeKeyField(HWND page, const HotKey& key) {
  if (!HotKeyControlsReady()) return nullptr;
  HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, HOTKEY_CLASSW, L"", WS_CHILD | WS_TABSTOP, 0, 0, 10, 10, page,
                               nullptr, ui::AppInstance(), nullptr);
  if (!field) return nullptr;
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyFieldProc)));
  // Every field is of the one class and so had the one procedure.
  if (previous && previous != &KeyFieldProc) hotKeyControlProc = previous;
  // A key pressed alone or with Shift only would be taken from every program's typing: the
  // control makes it Ctrl+Alt and that key instead.
  SendMessageW(field, HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_ALT, 0));
  SendMessageW(field, HKM_SETHOTKEY, ControlValueOf(key), 0);
  return field;
}

HotKey& KeyOfSlot(Settings& settings, int slot) {
  return slot == kNextGameSlot ? settings.nextGameKey : settings.characterKeys[slot];
}

}  // namespace

void OptionsPage::AddKeyFields(ui::LayoutCursor& cursor) {
  keyProblems = {};
  const std::vector<int> slots = SlotsInOrder(settings.characterCount);
  if (!settings.characterKeysOn) {
    for (HWND field : keyFields) {
      if (field) ShowWindow(field, SW_HIDE);
    }
    return;
  }
  const auto S = [this](int value) { return ui::Scale(value, dpi); };
  const int x = cursor.x;
  const int w = cursor.w;
  const int fieldWidth = S(kFieldWidth) < w / 2 ? S(kFieldWidth) : w / 2;

  cursor.AddText(L"Click a field, then press the keys you want. Keys reach no game.", 12, ui::kSecondaryText);
  cursor.Skip(kRowGap);

  const KeyProblems doubles = FindDoubleKeys(KeysOf(settings), settings.characterCount);
  for (int slot = 0; slot < kKeySlots; ++slot) {
    HWND& field = keyFields[slot];
    const bool shown = std::find(slots.begin(), slots.end(), slot) != slots.end();
    if (!shown) {
      if (field) ShowWindow(field, SW_HIDE);
      continue;
    }
    if (!field) field = MakeKeyField(hwnd, KeyOfSlot(settings, slot));
  }
  for (int slot : slots) {
    const HotKey& key = KeyOfSlot(settings, slot);
    KeyProblem problem = doubles[slot];
    // A key given twice is never registered, so only the others are tried.
    if (problem.kind == KeyProblemKind::None && IsUsableKey(key) && !IsKeyFree(hwnd, key)) {
      problem = {KeyProblemKind::Taken, slot};
    }
    keyProblems[slot] = problem;

    const int top = cursor.y;
    cursor.w = w - fieldWidth - S(kLabelGap);
    cursor.y = top + S(kLabelDrop);
    cursor.AddText(KeySlotLabel(slot, settings.names), kFieldPoints, ui::kText);
    const int labelBottom = cursor.y;
    cursor.w = w;
    cursor.y = std::max(labelBottom, top + S(kFieldHeight));
    if (HWND field = keyFields[slot]) {
      SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(ui::GetFont(kFieldPoints, false, dpi)), TRUE);
      PlaceChild(field, RECT{x + w - fieldWidth, top, x + w, top + S(kFieldHeight)});
    }
    const std::wstring text = KeyProblemText(key, problem, settings.names);
    if (!text.empty()) {
      cursor.Skip(2);
      cursor.AddText(text, 12, ui::kWarningText);
    }
    cursor.Skip(kRowGap);
  }
}

void OptionsPage::ReadKeyFields() {
  for (int slot = 0; slot < kKeySlots; ++slot) {
    HWND field = keyFields[slot];
    if (!field) continue;
    HotKey& key = KeyOfSlot(settings, slot);
    const HotKey pressed = KeyFromControlValue(static_cast<uint32_t>(SendMessageW(field, HKM_GETHOTKEY, 0, 0)));
    if (pressed.IsNone() || IsUsableKey(pressed)) {
      key = pressed;
    } else {
      SendMessageW(field, HKM_SETHOTKEY, ControlValueOf(key), 0);
    }
  }
}

LRESULT OptionsPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  // A field's key changed: the page says at once whether the new one works.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && lParam) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (std::find(keyFields.begin(), keyFields.end(), from) != keyFields.end()) {
      ReadKeyFields();
      Relayout();
      *handled = true;
      return 0;
    }
  }
  return ui::Page::OnMessage(message, wParam, lParam, handled);
}

}  // namespace launcher
