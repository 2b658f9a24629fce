#pragma once
// Work on many files at once: hashing is the utility's costliest step, and a machine with
// several cores hashes several files at the same time.

#include <cstddef>
#include <functional>

namespace freshen {

// How many threads ForEachIndex uses for `count` pieces of work: one per processor, at most
// eight (beyond that the disk, not the processor, sets the pace), never more than pieces.
size_t WorkerCount(size_t count);

// Calls work(i) once for every i below count, on WorkerCount(count) threads (the calling one
// among them), each taking the next index when it is free; returns when every call has
// returned. When no further thread can be started the calling thread does all the work.
void ForEachIndex(size_t count, const std::function<void(size_t)>& work);

// The same, and work(i, worker) also learns which thread calls it: worker is below
// WorkerCount(count) and no two threads have the same one, so work that sets something up once
// and reuses it for every piece keeps one of it per worker.
void ForEachIndexOnWorkers(size_t count, const std::function<void(size_t index, size_t worker)>& work);

}  // namespace freshen
