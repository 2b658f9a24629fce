/*
 * Supplies the helpers the window tests share: a page that records what reaches it and lays itself
 * out through a given function, a fixed sample layout, reading a window's client area back into
 * memory, writing that as a PNG, colour comparisons, and running code on a modal message page.
 * Capture copies the screen into a top-down 32-bit DIB section, and WritePng turns those pixels
 * into RGB rows wrapped in stored zlib blocks and PNG chunks. ShowMessageAndAct and its timer
 * callback share pendingAct: it is set before ShowMessage starts, taken by the first tick that
 * finds a visible message page, and cleared when ShowMessage returns.
 */
#include "tests/ui/window_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "shared/handles.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/gdi.h"
#include "ui/palette.h"

using namespace shared;

namespace ui_testing {

void RegisterPageClassOnce() {
  // A function-local static is initialised only on the first call, so the class is registered once
  // per process and every later call does nothing.
  static const ATOM atom = ui::RegisterPageClass(GetModuleHandleW(nullptr));
  (void)atom;
}

void Pump() {
  MSG message = {};
  // PeekMessageW never waits: the loop ends as soon as the queue is empty, so only messages
  // already posted are handled.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int SamplePage::Layout(int width) {
  // The width is recorded before delegating; with no layout function set the page reports a height
  // of 0.
  layoutWidths.push_back(width);
  return layout ? layout(*this, width) : 0;
}

void SamplePage::OnButton(int id) { activated.push_back(id); }

void SamplePage::OnPaint(HDC) { ++paints; }

LRESULT SamplePage::OnMessage(UINT message, WPARAM wParam, LPARAM, bool* handled) {
  *handled = false;
  if (message == WM_KEYDOWN) {
    keysSeen.push_back(wParam);
    if (onKey) onKey(wParam);
  }
  return 0;
}

void AddButtonRow(ui::Page& page, const std::vector<bool>& enabled, int top) {
  for (size_t i = 0; i < enabled.size(); ++i) {
    ui::Button button;
    button.id = 100 + static_cast<int>(i);
    button.label = L"Button " + std::to_wstring(i);
    button.enabled = enabled[i];
    // Buttons are 100 wide every 120, so at 96 DPI button 2 spans 260 to 360 and its id is 102.
    const int left = 20 + static_cast<int>(i) * 120;
    button.rect = {ui::Scale(left, page.dpi), ui::Scale(top, page.dpi), ui::Scale(left + 100, page.dpi),
                   ui::Scale(top + 40, page.dpi)};
    page.buttons.push_back(button);
  }
}

// Traced at 96 DPI: texts start at 166 and reach 280 (title +36, three lines +26 each), +10 gives
// 290, the two style rows sit at 290 and 354, the last row at 418, and the returned height is 418
// + 76 + 24 = 518.
int SampleLayout(SamplePage& p, int width) {
  const auto s = [&](int v) { return ui::Scale(v, p.dpi); };
  p.banner = {0, 0, width, s(150)};
  int y = s(166);
  const struct {
    const wchar_t* text;
    int points;
    bool bold;
    COLORREF colour;
  } lines[] = {{L"Sample page", 20, true, ui::kText},
               {L"Secondary text in the page's muted colour.", 13, false, ui::kSecondaryText},
               {L"A warning or a failure.", 15, false, ui::kWarningText},
               {L"Success.", 15, true, ui::kSuccessText}};
  for (const auto& line : lines) {
    // Each text is 34 high and inset 24 from both sides, so its rectangle follows the page width.
    p.texts.push_back({line.text, line.points, line.bold, line.colour, {s(24), y, width - s(24), y + s(34)}, 0});
    y += s(line.points == 20 ? 36 : 26);
  }
  const wchar_t* names[] = {L"Green", L"Blue", L"Plain", L"Red", L"Grey"};
  y += s(10);
  for (int row = 0; row < 2; ++row, y += s(64)) {
    for (int style = 0; style < 5; ++style) {
      ui::Button b;
      // Ids are row * 10 + style, so the disabled Red button is 13; only row 0 is enabled.
      b.id = row * 10 + style;
      b.label = names[style];
      b.style = style;
      b.enabled = row == 0;
      b.rect = {s(24 + style * 136), y, s(24 + style * 136 + 122), y + s(48)};
      p.buttons.push_back(b);
    }
  }
  ui::Button hovered = {20, L"Hovered", L"", ui::Green, false, true, {s(24), y, s(24 + 190), y + s(58)}};
  ui::Button focused = {21, L"Focused", L"", ui::Blue, false, true, {s(238), y, s(238 + 190), y + s(58)}};
  ui::Button twoLine = {22, L"Character 2", L"two centred lines", ui::Plain, true, true,
                        {s(452), y, width - s(24), y + s(76)}};
  // Pushed after the ten style buttons, these land at indices 10, 11 and 12, the indices the
  // screenshot test reads.
  p.buttons.push_back(hovered);
  p.buttons.push_back(focused);
  p.buttons.push_back(twoLine);
  return y + s(76) + s(24);
}

// Integer halves, so a rectangle from 24 to 146 has its centre at 85.
POINT Centre(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// x and y must lie inside width and height; pixels are stored row by row from the top.
COLORREF Pixels::At(int x, int y) const {
  const std::uint32_t p = bgra[static_cast<size_t>(y) * width + x];
  // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7, and the top byte is ignored:
  // 0x00112233 reads as RGB(0x11, 0x22, 0x33).
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

Pixels Capture(HWND window) {
  Pixels pixels;
  RECT client = {};
  GetClientRect(window, &client);
  // The client rectangle starts at 0,0, so right and bottom are its size.
  pixels.width = client.right;
  pixels.height = client.bottom;
  // A window with no client area gives an empty Pixels with no data, which WritePng refuses.
  if (pixels.width <= 0 || pixels.height <= 0) return pixels;
  BITMAPINFO info = {};
  // The negative height makes the DIB top-down, so row 0 of the bits is the top row, matching the
  // order At expects.
  info.bmiHeader = {sizeof info.bmiHeader, pixels.width, -pixels.height, 1, 32, BI_RGB};
  void* bits = nullptr;
  ui::WindowDc screen(window);
  ui::UniqueBitmap bitmap(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ui::UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
  // On failure nothing partial is returned: width and height are reset to 0 as well.
  if (!bitmap || !memory) return {};
  {
    ui::SelectedObject selected(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, pixels.width, pixels.height, screen.Get(), 0, 0, SRCCOPY);
    // GDI may batch drawing; the flush makes the copy land in the DIB's memory before the bits are
    // read below.
    GdiFlush();
  }
  const auto* first = static_cast<const std::uint32_t*>(bits);
  // Copied out now because the bits belong to the DIB section, which is freed when bitmap goes out
  // of scope at return.
  pixels.bgra.assign(first, first + static_cast<size_t>(pixels.width) * pixels.height);
  return pixels;
}

namespace {

// The CRC-32 that PNG chunks carry; the table is filled on the first call and reused afterwards.
std::uint32_t Crc32(const std::string& bytes) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Most significant byte first, the order PNG uses for lengths, sizes and checksums.
void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data only, while the CRC covers the type and the data but not the length.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBigEndian(out, Crc32(typed));
}

// zlib data made of stored (uncompressed) deflate blocks: larger files, no compressor needed.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t at = 0;
  do {
    // A stored block holds at most 65535 bytes because its length is 16 bits: 70000 raw bytes
    // become a block of 65535 and a final one of 4465, and empty input still yields one empty
    // final block.
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
    // The length's one's complement follows the length, both low byte first.
    out.push_back(static_cast<char>(~length & 0xFF));
    out.push_back(static_cast<char>((~length >> 8) & 0xFF));
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  // The zlib trailer is the Adler-32 checksum of the raw bytes, its b half written above the a
  // half.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

bool WritePng(const std::wstring& path, const Pixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  std::string raw;
  // Each row is one filter byte plus three bytes per pixel; the fourth byte of every pixel is
  // dropped.
  raw.reserve(static_cast<size_t>(pixels.height) * (1 + pixels.width * 3));
  for (int y = 0; y < pixels.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < pixels.width; ++x) {
      const COLORREF c = pixels.At(x, y);
      raw.push_back(static_cast<char>(GetRValue(c)));
      raw.push_back(static_cast<char>(GetGValue(c)));
      raw.push_back(static_cast<char>(GetBValue(c)));
    }
  }
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(pixels.width));
  PutBigEndian(header, static_cast<std::uint32_t>(pixels.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");

  // CREATE_ALWAYS replaces any earlier picture of the same name.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  // Success needs the handle, the write and every byte of the buffer written.
  return file && WriteFile(file.Get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
         written == png.size();
}

std::wstring ScreenshotFolder() {
  // The build folder comes as a Linux path; Wine's Z: drive is the Linux root. The guide's
  // pictures are taken into a folder of their own (tools/guide_pictures.sh).
  const wchar_t* chosen = _wgetenv(L"VELMORA_SCREENSHOT_DIR");
  const wchar_t* build = _wgetenv(L"VELMORA_BUILD_DIR");
  // An empty VELMORA_SCREENSHOT_DIR counts as unset; with a build folder of /work/build the result
  // is Z:\work\build\screenshots.
  std::wstring folder = chosen && *chosen ? L"Z:" + std::wstring(chosen)
                                          : L"Z:" + std::wstring(build ? build : L"/tmp") + L"/screenshots";
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  // Only the last folder level is created, and a failure such as an existing folder is ignored.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Red 10, green 20, blue 30 against 14, 10, 30 gives 10, the largest of 4, 10 and 0.
int ColourDistance(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

bool AnyPixelNear(const Pixels& pixels, const RECT& rect, COLORREF colour, int distance) {
  // The rectangle is clipped to the picture, so one lying wholly outside it finds nothing and
  // returns false.
  for (int y = std::max(0L, rect.top); y < std::min<long>(pixels.height, rect.bottom); ++y) {
    for (int x = std::max(0L, rect.left); x < std::min<long>(pixels.width, rect.right); ++x) {
      if (ColourDistance(pixels.At(x, y), colour) <= distance) return true;
    }
  }
  return false;
}

int NearestButtonStyle(COLORREF fill) {
  int best = ui::Plain;
  // 256 is above any possible distance (at most 255), so the first candidate always replaces the
  // start value; on ties the earlier style and the resting colour win.
  int bestDistance = 256;
  for (int style : {ui::Green, ui::Blue, ui::Plain, ui::Red, ui::Grey}) {
    for (bool hovered : {false, true}) {
      const int distance = ColourDistance(fill, ui::ButtonPaintColours(style, true, hovered, false).fill);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = style;
      }
    }
  }
  return best;
}

}  // namespace ui_testing

namespace ui_testing {

namespace {

// At most one pending action exists; ShowMessageAndAct sets it and the timer callback takes it.
std::function<void(ui::MessagePage&)> pendingAct;

BOOL CALLBACK FindMessagePage(HWND window, LPARAM found) {
  auto* page = dynamic_cast<ui::MessagePage*>(reinterpret_cast<ui::Page*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  // Returning TRUE moves on to the next window; FALSE stops the enumeration once a visible window
  // of the page class holding a message page is stored.
  if (!page || lstrcmpW(className, ui::kPageClassName) != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<ui::MessagePage**>(found) = page;
  return FALSE;
}

void CALLBACK ActOnMessage(HWND, UINT, UINT_PTR timer, DWORD) {
  ui::MessagePage* page = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessagePage, reinterpret_cast<LPARAM>(&page));
  if (!page || !pendingAct) return;
  // Until a page shows up each tick returns early and the timer keeps firing every 10 ms.
  KillTimer(nullptr, timer);
  // Moved out and cleared before the call, so a tick that comes while act is still running finds
  // nothing pending and returns.
  auto act = std::move(pendingAct);
  pendingAct = nullptr;
  act(*page);
}

}  // namespace

int ShowMessageAndAct(HWND owner, const std::wstring& heading, const std::wstring& body,
                      const std::vector<std::wstring>& labels, bool warning,
                      std::function<void(ui::MessagePage&)> act) {
  pendingAct = std::move(act);
  // A thread timer with no window: its callback is dispatched by any message loop on this thread,
  // including the one inside ShowMessage.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, ActOnMessage);
  const int result = ui::ShowMessage(owner, heading, body, labels, warning);
  KillTimer(nullptr, timer);
  // Cleared even when no page was ever found, so an action that never ran cannot fire during a
  // later message.
  pendingAct = nullptr;
  return result;
}

void Click(const ui::Page& page, int index) {
  const POINT p = Centre(page.buttons[index].rect);
  // The move comes first so the page sees the pointer over the button before the press and release
  // at the same point.
  SendMessageW(page.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  SendMessageW(page.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageW(page.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

}  // namespace ui_testing
