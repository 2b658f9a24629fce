#pragma once
// One move-only owner type per kind of handle, for all three programs. Each kind names its
// "invalid" value and how it is released; the code that holds a handle never releases it by
// hand. Header-only, so a program that includes it links nothing of the others.

#include <utility>

namespace owners {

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
  bool Valid() const noexcept { return value_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return Valid(); }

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

}  // namespace owners
