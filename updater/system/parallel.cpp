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

void ForEachIndex(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const auto takeWork = [&] {
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::thread> helpers;
  const size_t workers = WorkerCount(count);
  try {
    helpers.reserve(workers);
    for (size_t n = 1; n < workers; ++n) helpers.emplace_back(takeWork);
  } catch (const std::exception&) {
    // No further thread: those already started and this one share the work.
  }
  takeWork();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace freshen
