/*
 * Checks the parallel index helpers. ForEachIndex and ForEachIndexOnWorkers must call the body
 * once for each index below the count, never beyond it, and return only after every call has
 * returned. ForEachIndexOnWorkers also hands each call a worker number below WorkerCount(count)
 * that stays with one thread for the whole call.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "updater/system/parallel.h"

using namespace freshen;

namespace {

TEST(ForEachIndex, CallsEveryIndexExactlyOnce) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
    SCOPED_TRACE(count);
    // An extra slot at index count collects any call with an index out of range, so stray indices
    // are counted rather than written past the array.
    std::unique_ptr<std::atomic<int>[]> calls(new std::atomic<int>[count + 1]());
    ForEachIndex(count, [&](size_t i) { calls[i < count ? i : count].fetch_add(1); });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    EXPECT_EQ(calls[count].load(), 0);  // nothing beyond the count
  }
}

TEST(ForEachIndex, ReturnsOnlyWhenAllWorkHasReturned) {
  std::atomic<int> finished{0};
  // Each body sleeps, so returning before the calls end would show as fewer than 16 finished.
  ForEachIndex(16, [&](size_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    finished.fetch_add(1);
  });
  EXPECT_EQ(finished.load(), 16);
}

TEST(ForEachIndexOnWorkers, EachWorkerNumberBelongsToOneThread) {
  // What a worker sets up once (a hasher) is reused without a lock: its number must stay with
  // one thread for the whole call, and stay below WorkerCount, which sizes the callers' slots.
  for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
    SCOPED_TRACE(count);
    const size_t workers = WorkerCount(count);
    // Each slot holds the thread ID first seen with that worker number; zero means not yet
    // claimed.
    std::unique_ptr<std::atomic<DWORD>[]> owner(new std::atomic<DWORD>[workers + 1]());
    std::unique_ptr<std::atomic<int>[]> calls(new std::atomic<int>[count + 1]());
    std::atomic<int> outside{0}, shared{0};
    ForEachIndexOnWorkers(count, [&](size_t i, size_t worker) {
      calls[i < count ? i : count].fetch_add(1);
      if (worker >= workers) {
        outside.fetch_add(1);
        return;
      }
      DWORD expected = 0;
      // The exchange claims an empty slot; when it fails, expected holds the owner, and an owner
      // other than this thread counts as sharing.
      if (!owner[worker].compare_exchange_strong(expected, GetCurrentThreadId()) && expected != GetCurrentThreadId()) {
        shared.fetch_add(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the threads overlap
    });
    EXPECT_EQ(outside.load(), 0);
    EXPECT_EQ(shared.load(), 0);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    EXPECT_EQ(calls[count].load(), 0);
  }
}

TEST(WorkerCount, NeverMoreThanTheWorkNorEight) {
  struct Case {
    size_t count;
    size_t atLeast;
    size_t atMost;
  };
  // No work gives no workers; 1000 items give at least one and at most eight.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 2}, {1000, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_GE(WorkerCount(c.count), c.atLeast);
    EXPECT_LE(WorkerCount(c.count), c.atMost);
  }
}

}  // namespace
