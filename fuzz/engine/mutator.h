#pragma once
// A small deterministic mutation engine: the same seed gives the same sequence of inputs, so
// any failure can be replayed from the seed alone (the failing input is also saved).

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// splitmix64: tiny, fast and good enough to pick mutations.
struct FuzzRandom {
  uint64_t state = 0;

  uint64_t Next();
  // A value from 0 to limit - 1; 0 when limit is 0.
  size_t Below(size_t limit);
  bool OneIn(size_t n) { return Below(n) == 0; }
};

struct MutationSource {
  std::vector<std::string> corpus;      // seeds and earlier failures, spliced into inputs
  std::vector<std::string> dictionary;  // tokens of the format, inserted whole
  size_t maxLength = 16384;
};

// One to eight stacked mutations of `input`: bit flips, interesting bytes and numbers, byte
// inserts and deletes, repeated chunks, splices from the corpus and dictionary tokens.
std::string Mutate(const std::string& input, const MutationSource& source, FuzzRandom& random);

// `input` repeated until it is `length` bytes long (cut there): a parser that is linear on a
// small input and quadratic on a large one shows it on this form.
std::string Amplify(const std::string& input, size_t length);

}  // namespace fuzz
