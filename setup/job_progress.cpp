#include "setup/job_progress.h"

namespace setup {

namespace {

struct SpanRow {
  JobStep step;
  StepSpan span;
};

// Stretches in thousandths of the bar and expected times, by job and by whether the
// platform's own program runs in it.
constexpr SpanRow kInstallWithPlatform[] = {
    {JobStep::Start, {0, 30, 5000}},        {JobStep::PlatformProgram, {30, 700, 60000}},
    {JobStep::Boxes, {700, 820, 5000}},     {JobStep::Files, {820, 920, 3000}},
    {JobStep::Shortcuts, {920, 960, 1000}}, {JobStep::Registration, {960, 1000, 1000}},
};
constexpr SpanRow kInstall[] = {
    {JobStep::Start, {0, 30, 5000}},        {JobStep::Boxes, {30, 500, 5000}},
    {JobStep::Files, {500, 850, 3000}},     {JobStep::Shortcuts, {850, 930, 1000}},
    {JobStep::Registration, {930, 1000, 1000}},
};
constexpr SpanRow kRemovalWithPlatform[] = {
    {JobStep::Start, {0, 30, 2000}},           {JobStep::Boxes, {30, 250, 10000}},
    {JobStep::PlatformProgram, {250, 800, 60000}}, {JobStep::Shortcuts, {800, 850, 1000}},
    {JobStep::Files, {850, 920, 1000}},        {JobStep::Registration, {920, 960, 1000}},
    {JobStep::Settings, {960, 1000, 1000}},
};
constexpr SpanRow kRemoval[] = {
    {JobStep::Start, {0, 50, 2000}},         {JobStep::Boxes, {50, 600, 10000}},
    {JobStep::Shortcuts, {600, 700, 1000}},  {JobStep::Files, {700, 850, 1000}},
    {JobStep::Registration, {850, 930, 1000}}, {JobStep::Settings, {930, 1000, 1000}},
};

template <size_t N>
StepSpan Find(const SpanRow (&rows)[N], JobStep step) {
  for (const SpanRow& row : rows) {
    if (row.step == step) return row.span;
  }
  return {};  // a step that is no part of this job moves nothing
}

}  // namespace

StepSpan ProgressSpan(bool removal, bool platformProgram, JobStep step) {
  if (step == JobStep::Finished) return {1000, 1000, 0};
  if (removal) return platformProgram ? Find(kRemovalWithPlatform, step) : Find(kRemoval, step);
  return platformProgram ? Find(kInstallWithPlatform, step) : Find(kInstall, step);
}

int ProgressWithin(const StepSpan& span, ULONGLONG elapsedMs) {
  const long long width = span.to - span.from;
  if (width <= 0) return span.from;
  const long long expected = span.expectedMs > 0 ? span.expectedMs : 1;
  // Past any wait of the setup's (ten minutes at most), the stretch is as good as ended.
  const long long t = static_cast<long long>(elapsedMs < (1ull << 40) ? elapsedMs : (1ull << 40));
  // Of the stretch in thousandths: 800 * t / expected up to the expected time, then
  // 1000 - 200 * expected / t, which meets it there and only nears 1000.
  long long part = t <= expected ? 800 * t / expected : 1000 - (200 * expected + t - 1) / t;
  if (part > 999) part = 999;
  return span.from + static_cast<int>(width * part / 1000);
}

}  // namespace setup
