#include "updater/documents/json_memory.h"

#include <atomic>
#include <bit>
#include <new>
#include <thread>

namespace freshen {
namespace {

// Small blocks come in steps of 16 bytes, cut from chunks; larger ones in powers of two, each
// its own block. Beyond the largest class a block goes straight back to the system: no
// document the utility reads comes near it, and a freak one should not stay resident.
constexpr size_t kStep = 16;
constexpr size_t kSmallLimit = 1024;
constexpr size_t kSmallClasses = kSmallLimit / kStep;
constexpr int kLargeFirstBits = 11;  // 2 KiB, the first power of two above kSmallLimit
constexpr int kLargeLastBits = 26;   // 64 MiB
constexpr size_t kLargeClasses = kLargeLastBits - kLargeFirstBits + 1;
constexpr size_t kChunkSize = 256 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  // Trees are made and freed on any thread. The pool is held for a few instructions at a
  // time, tens of thousands of times per document: a spin on a flag costs a fraction of what
  // a mutex does, and another thread waits only those few instructions.
  std::atomic_flag busy;
  FreeBlock* small[kSmallClasses] = {};
  FreeBlock* large[kLargeClasses] = {};
  unsigned char* chunkNext = nullptr;
  unsigned char* chunkEnd = nullptr;
};

// Never destroyed: a tree in a static object may be freed after this file's statics would be.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

class Hold {
 public:
  explicit Hold(std::atomic_flag& busy) : busy_(busy) {
    while (busy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Hold() { busy_.clear(std::memory_order_release); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::atomic_flag& busy_;
};

void Push(FreeBlock*& list, void* block) {
  auto* free = static_cast<FreeBlock*>(block);
  free->next = list;
  list = free;
}

void* Pop(FreeBlock*& list) {
  FreeBlock* block = list;
  if (block) list = block->next;
  return block;
}

size_t SmallClass(size_t bytes) { return (bytes + kStep - 1) / kStep - 1; }
int LargeBits(size_t bytes) { return std::bit_width(bytes - 1); }

}  // namespace

void* JsonAllocate(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > (size_t{1} << kLargeLastBits)) return ::operator new(bytes);
  Pool& pool = ThePool();
  Hold hold(pool.busy);
  if (bytes <= kSmallLimit) {
    const size_t index = SmallClass(bytes);
    if (void* block = Pop(pool.small[index])) return block;
    const size_t size = (index + 1) * kStep;
    if (static_cast<size_t>(pool.chunkEnd - pool.chunkNext) < size) {
      // What is left of the old chunk is smaller than this block and is left unused.
      pool.chunkNext = static_cast<unsigned char*>(::operator new(kChunkSize));
      pool.chunkEnd = pool.chunkNext + kChunkSize;
    }
    void* block = pool.chunkNext;
    pool.chunkNext += size;
    return block;
  }
  const int bits = LargeBits(bytes);
  if (void* block = Pop(pool.large[bits - kLargeFirstBits])) return block;
  return ::operator new(size_t{1} << bits);
}

void JsonRelease(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes == 0) bytes = 1;
  if (bytes > (size_t{1} << kLargeLastBits)) {
    ::operator delete(block);
    return;
  }
  Pool& pool = ThePool();
  Hold hold(pool.busy);
  if (bytes <= kSmallLimit) {
    Push(pool.small[SmallClass(bytes)], block);
  } else {
    Push(pool.large[LargeBits(bytes) - kLargeFirstBits], block);
  }
}

}  // namespace freshen
