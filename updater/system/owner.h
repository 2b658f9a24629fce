#pragma once
// One move-only owner type per kind of handle the update utility holds. Each kind names its
// "invalid" value and how it is released; the rest of the utility never releases by hand.

#include <windows.h>
#include <bcrypt.h>
#include <winhttp.h>

#include <utility>

namespace freshen {

template <typename Traits>
class Owner {
 public:
  using Value = typename Traits::Value;

  Owner() noexcept = default;
  explicit Owner(Value value) noexcept : value_(value) {}
  Owner(Owner&& other) noexcept : value_(other.Release()) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() { Reset(); }

  Value Get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }

  Value Release() noexcept { return std::exchange(value_, Traits::Invalid()); }
  void Reset(Value value = Traits::Invalid()) noexcept {
    Value old = std::exchange(value_, value);
    if (old != Traits::Invalid()) Traits::Close(old);
  }
  // For out-parameters: releases what is held and hands out the slot.
  Value* Put() noexcept {
    Reset();
    return &value_;
  }

 private:
  Value value_ = Traits::Invalid();
};

// Handles from the native file interface and kernel objects (processes): invalid is null.
// NtClose and CloseHandle release the same kernel handles; CloseHandle keeps ntdll out.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::CloseHandle(v); }
};
struct InternetHandleTraits {  // WinHTTP session, connection and request
  using Value = HINTERNET;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::WinHttpCloseHandle(v); }
};
struct AlgorithmTraits {  // BCryptOpenAlgorithmProvider
  using Value = BCRYPT_ALG_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::BCryptCloseAlgorithmProvider(v, 0); }
};
struct HashTraits {  // BCryptCreateHash
  using Value = BCRYPT_HASH_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::BCryptDestroyHash(v); }
};
struct KeyTraits {  // BCryptImportKeyPair
  using Value = BCRYPT_KEY_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::BCryptDestroyKey(v); }
};
struct LocalMemoryTraits {  // CommandLineToArgvW's array
  using Value = wchar_t**;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::LocalFree(v); }
};

using UniqueHandle = Owner<KernelHandleTraits>;
using UniqueInternet = Owner<InternetHandleTraits>;
using UniqueAlgorithm = Owner<AlgorithmTraits>;
using UniqueHash = Owner<HashTraits>;
using UniqueKey = Owner<KeyTraits>;
using UniqueArgv = Owner<LocalMemoryTraits>;

// CreateFileW and its kin fail with INVALID_HANDLE_VALUE, not null: their result as an owner,
// empty on failure.
inline UniqueHandle FileHandle(HANDLE handle) noexcept {
  return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace freshen
