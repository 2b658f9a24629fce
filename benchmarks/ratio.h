#pragma once
// How the benchmarks time a run and print it against its floor, one line each.

#include <chrono>

namespace benchmarks {

// Seconds from `since` until now.
double Seconds(std::chrono::steady_clock::time_point since);

// Processor time (user and kernel, all threads) this process has used so far, in seconds.
double ProcessorSeconds();

// One line: what was measured, its time, the floor's time, their ratio and whether the aim
// (the largest ratio wanted) was met. `width` aligns the lines of one benchmark.
void Report(const char* what, double measured, double floor, double aim, int width);

}  // namespace benchmarks
