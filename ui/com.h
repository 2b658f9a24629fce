#pragma once
// The owner type of COM interface pointers: one reference, released once.

#include <unknwn.h>

#include "owners/owner.h"

namespace ui {

using owners::Owner;

template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { v->Release(); }
};
template <typename Interface>
using UniqueCom = Owner<ComTraits<Interface>>;

}  // namespace ui
