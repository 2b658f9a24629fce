#include "benchmarks/ratio.h"

#include <cstdio>

namespace benchmarks {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* what, double measured, double floor, double aim, int width) {
  const double ratio = measured / floor;
  std::printf("%-*s %8.3f s  floor %8.3f s  ratio %5.2f  (aim %.2f: %s)\n", width, what, measured, floor, ratio, aim,
              ratio <= aim ? "met" : "MISSED");
}

}  // namespace benchmarks
