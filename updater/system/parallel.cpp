/*
 * Spreads numbered pieces of work over a few threads. Each thread draws indices from one shared
 * atomic counter until the counter passes count.
 */
#include "updater/system/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace freshen {

size_t WorkerCount(size_t count) {
  constexpr size_t kMostWorkers = 8;
  const size_t processors = std::max<size_t>(1, std::thread::hardware_concurrency());
  return std::min({count, processors, kMostWorkers});
}

void ForEachIndexOnWorkers(size_t count, const std::function<void(size_t index, size_t worker)>& work) {
  std::atomic<size_t> next{0};
  const auto takeWork = [&](size_t worker) {
    // Example: count 3 on 8 processors gives 3 workers. The caller is worker 0 and two helpers are
    // 1 and 2. Each fetch_add hands out one index, so no index is done twice.
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i, worker);
  };
  std::vector<std::thread> helpers;
  const size_t workers = WorkerCount(count);
  try {
    helpers.reserve(workers);
    for (size_t n = 1; n < workers; ++n) helpers.emplace_back(takeWork, n);
  } catch (const std::exception&) {
    // No further thread: those already started and this one share the work.
  }
  takeWork(0);
  for (std::thread& helper : helpers) helper.join();
}

void ForEachIndex(size_t count, const std::function<void(size_t)>& work) {
  ForEachIndexOnWorkers(count, [&](size_t index, size_t) { work(index); });
}

}  // namespace freshen
