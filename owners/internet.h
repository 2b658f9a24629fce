#pragma once
// Owners of WinHTTP's handles: session, connection and request.

#include <windows.h>
#include <winhttp.h>

#include "owners/owner.h"

namespace owners {

struct InternetHandleTraits {
  using Value = HINTERNET;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::WinHttpCloseHandle(v); }
};

using UniqueInternet = Owner<InternetHandleTraits>;

}  // namespace owners
