#pragma once
// The memory of JSON value trees. Freed blocks stay with the process, sorted by size, for the
// next tree: a parse makes tens of thousands of small blocks, and memory new to the process
// costs a page fault per 4 KiB on first touch, which under Wine is slower than the whole parse
// of those bytes. The heap of the run-time library hands freed pages back to the system, so
// every document read would fault its tree in again.

#include <cstddef>

namespace freshen {

// A block of at least `bytes` bytes aligned for any scalar; throws std::bad_alloc like new.
void* JsonAllocate(size_t bytes);
// Gives back a block from JsonAllocate of the same `bytes`.
void JsonRelease(void* block, size_t bytes) noexcept;

// The allocator of the value tree's containers. It holds no state, so containers copy, move
// and swap between each other exactly as with the standard allocator.
template <class T>
struct JsonAllocator {
  using value_type = T;
  JsonAllocator() = default;
  template <class U>
  JsonAllocator(const JsonAllocator<U>&) noexcept {}
  T* allocate(size_t count) { return static_cast<T*>(JsonAllocate(count * sizeof(T))); }
  void deallocate(T* block, size_t count) noexcept { JsonRelease(block, count * sizeof(T)); }
  template <class U>
  bool operator==(const JsonAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace freshen
