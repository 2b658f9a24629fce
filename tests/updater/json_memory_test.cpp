#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "updater/documents/json_memory.h"

using freshen::JsonAllocate;
using freshen::JsonRelease;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

bool Holds(const unsigned char* block, size_t bytes, unsigned char fill) {
  for (size_t i = 0; i < bytes; ++i) {
    if (block[i] != fill) return false;
  }
  return true;
}

// Every size gets a block of its own, whole and aligned, and a released block serves the next
// request of its size; sizes at the edges of the classes show a block of a class too small.
TEST(JsonMemory, GivesWholeBlocksAndKeepsThemForTheNextTree) {
  struct Case {
    size_t bytes;
    bool kept;
    const char* why;
  };
  const Case cases[] = {
      {0, true, "nothing asked: still a block of its own"},
      {1, true, "the smallest step"},
      {16, true, "a whole step"},
      {17, true, "one byte into the next step"},
      {1024, true, "the largest small block"},
      {1025, true, "the first size cut on its own"},
      {2048, true, "a power of two"},
      {2049, true, "one byte past a power of two"},
      {64 * kMiB, true, "the largest class"},
      {64 * kMiB + 1, false, "beyond the largest class: back to the system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + ": " + c.why);
    // Blocks of a megabyte and more are only touched at their ends: faulting them in whole
    // would take seconds under Wine and show nothing more.
    const size_t touched = c.bytes <= kMiB ? c.bytes : 4096;
    auto* first = static_cast<unsigned char*>(JsonAllocate(c.bytes));
    auto* second = static_cast<unsigned char*>(JsonAllocate(c.bytes));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_TRUE(second + c.bytes <= first || first + c.bytes <= second) << "the blocks overlap";
    std::memset(first, 0xA1, touched);
    std::memset(second, 0xB2, touched);
    if (c.bytes > touched) {
      std::memset(first + c.bytes - touched, 0xA1, touched);
      std::memset(second + c.bytes - touched, 0xB2, touched);
      EXPECT_TRUE(Holds(first + c.bytes - touched, touched, 0xA1));
    }
    EXPECT_TRUE(Holds(first, touched, 0xA1));
    JsonRelease(second, c.bytes);
    JsonRelease(first, c.bytes);
    void* again = JsonAllocate(c.bytes);
    if (c.kept) {
      EXPECT_EQ(again, first);
    }
    JsonRelease(again, c.bytes);
  }
}

// Trees are made and freed on more than one thread: no block is ever handed to two at once.
TEST(JsonMemory, ThreadsNeverShareABlock) {
  std::atomic<int> ready{0};
  auto work = [&ready](unsigned char mark, bool* clean) {
    // Both start together, so that their requests meet.
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    std::vector<std::pair<unsigned char*, size_t>> held;
    for (int round = 0; round < 200000; ++round) {
      const size_t bytes = 8 + (round * 37) % 200;
      auto* block = static_cast<unsigned char*>(JsonAllocate(bytes));
      std::memset(block, mark, bytes);
      held.emplace_back(block, bytes);
      if (held.size() > 64 || round % 3 == 0) {
        const auto [oldest, size] = held.front();
        if (!Holds(oldest, size, mark)) *clean = false;
        JsonRelease(oldest, size);
        held.erase(held.begin());
      }
    }
    for (const auto& [block, size] : held) {
      if (!Holds(block, size, mark)) *clean = false;
      JsonRelease(block, size);
    }
  };
  bool firstClean = true;
  bool secondClean = true;
  std::thread first(work, static_cast<unsigned char>(0x11), &firstClean);
  std::thread second(work, static_cast<unsigned char>(0x22), &secondClean);
  first.join();
  second.join();
  EXPECT_TRUE(firstClean);
  EXPECT_TRUE(secondClean);
}

}  // namespace
