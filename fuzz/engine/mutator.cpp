/*
 * Makes a mutated copy of an input by applying one to eight edits, each drawing its positions,
 * lengths and bytes from one FuzzRandom, so the same starting state, input and source give the
 * same result. The edits change, insert, delete, repeat, copy or swap bytes, insert numbers or
 * dictionary tokens, splice in another corpus entry or truncate, and the length is capped at
 * maxLength after each one. Amplify separately repeats an input up to a given length.
 */
#include "fuzz/engine/mutator.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace fuzz {

uint64_t FuzzRandom::Next() {
  // The state advances by a fixed step and the result is mixed by shifts, xors and multiplies, so
  // each state gives one output.
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Gives 0 to limit - 1, and gives 0 for a limit of 0 instead of dividing by zero.
size_t FuzzRandom::Below(size_t limit) { return limit == 0 ? 0 : static_cast<size_t>(Next() % limit); }

namespace {

constexpr std::array<unsigned char, 14> kInterestingBytes = {0x00, 0x01, 0x09, 0x0A, 0x0D, 0x20, 0x22, 0x2C,
                                                             0x5C, 0x7F, 0x80, 0xC3, 0xFE, 0xFF};
constexpr std::array<std::string_view, 16> kInterestingNumbers = {
    "0",   "-1",          "-0",         "1e999",      "1e-999", "2147483647", "2147483648", "-2147483649",
    "255", "4294967296",  "9999",       "99",         "0.1",    "1.7976931348623157e308",
    "123456789012345678901234567890", "00"};

// The range includes data.size(), so an insert may append: for 3 bytes it gives 0 to 3.
size_t Position(const std::string& data, FuzzRandom& random) { return random.Below(data.size() + 1); }

void FlipBit(std::string& data, FuzzRandom& random) {
  if (data.empty()) return;
  data[random.Below(data.size())] ^= static_cast<char>(1u << random.Below(8));
}

void SetInterestingByte(std::string& data, FuzzRandom& random) {
  if (data.empty()) return;
  data[random.Below(data.size())] = static_cast<char>(kInterestingBytes[random.Below(kInterestingBytes.size())]);
}

void InsertBytes(std::string& data, FuzzRandom& random) {
  const size_t count = 1 + random.Below(random.OneIn(4) ? 64 : 4);
  std::string bytes;
  const bool same = random.OneIn(2);
  const char repeated = static_cast<char>(random.Below(256));
  for (size_t i = 0; i < count; ++i) bytes.push_back(same ? repeated : static_cast<char>(random.Below(256)));
  data.insert(Position(data, random), bytes);
}

void DeleteBytes(std::string& data, FuzzRandom& random) {
  if (data.empty()) return;
  const size_t at = random.Below(data.size());
  // The bound is clipped to the bytes left after at: with size 10 and at 7, 1 to 3 bytes are
  // erased.
  const size_t count = 1 + random.Below(std::min<size_t>(data.size() - at, random.OneIn(4) ? 256 : 8));
  data.erase(at, count);
}

void RepeatChunk(std::string& data, FuzzRandom& random) {
  if (data.empty()) return;
  const size_t at = random.Below(data.size());
  const size_t length = 1 + random.Below(std::min<size_t>(data.size() - at, 64));
  const std::string chunk = data.substr(at, length);
  const size_t times = 1 + random.Below(random.OneIn(8) ? 512 : 8);
  std::string block;
  for (size_t i = 0; i < times; ++i) block += chunk;
  // The copies go before the original chunk, so it appears times + 1 times in a row.
  data.insert(at, block);
}

void CopyChunk(std::string& data, FuzzRandom& random) {
  if (data.empty()) return;
  const size_t from = random.Below(data.size());
  const std::string chunk = data.substr(from, 1 + random.Below(std::min<size_t>(data.size() - from, 32)));
  data.insert(Position(data, random), chunk);
}

void InsertNumber(std::string& data, FuzzRandom& random) {
  const std::string_view number = kInterestingNumbers[random.Below(kInterestingNumbers.size())];
  data.insert(Position(data, random), number);
}

void InsertToken(std::string& data, const MutationSource& source, FuzzRandom& random) {
  if (source.dictionary.empty()) return;
  const std::string& token = source.dictionary[random.Below(source.dictionary.size())];
  const size_t at = Position(data, random);
  // Overwriting is clipped at the end: abcdef, at 4, with token XYZ gives abcdXYZ.
  if (random.OneIn(3) && at < data.size()) {
    data.replace(at, std::min(token.size(), data.size() - at), token);
  } else {
    data.insert(at, token);
  }
}

// The front of the input and the back of another corpus entry, or a piece of one inserted.
void Splice(std::string& data, const MutationSource& source, FuzzRandom& random) {
  if (source.corpus.empty()) return;
  const std::string& other = source.corpus[random.Below(source.corpus.size())];
  if (other.empty()) return;
  if (random.OneIn(2)) {
    // Keeps a prefix of data and appends a suffix of other that starts inside it, so other adds at
    // least one byte.
    data = data.substr(0, Position(data, random)) + other.substr(random.Below(other.size()));
  } else {
    const size_t from = random.Below(other.size());
    data.insert(Position(data, random), other.substr(from, 1 + random.Below(other.size() - from)));
  }
}

void SwapBytes(std::string& data, FuzzRandom& random) {
  if (data.size() < 2) return;
  std::swap(data[random.Below(data.size())], data[random.Below(data.size())]);
}

void Truncate(std::string& data, FuzzRandom& random) { data.resize(random.Below(data.size() + 1)); }

}  // namespace

std::string Mutate(const std::string& input, const MutationSource& source, FuzzRandom& random) {
  std::string data = input;
  const size_t steps = 1 + random.Below(8);
  for (size_t step = 0; step < steps; ++step) {
    // Dictionary insertion gets two of the eleven outcomes while every other case gets one;
    // outcome 10 either truncates or swaps.
    switch (random.Below(11)) {
      case 0: FlipBit(data, random); break;
      case 1: SetInterestingByte(data, random); break;
      case 2: InsertBytes(data, random); break;
      case 3: DeleteBytes(data, random); break;
      case 4: RepeatChunk(data, random); break;
      case 5: CopyChunk(data, random); break;
      case 6: InsertNumber(data, random); break;
      case 7:
      case 8: InsertToken(data, source, random); break;
      case 9: Splice(data, source, random); break;
      default: random.OneIn(4) ? Truncate(data, random) : SwapBytes(data, random); break;
    }
    // Capping after every step keeps intermediate data, such as a chunk repeated 512 times, within
    // maxLength for the later edits.
    if (data.size() > source.maxLength) data.resize(source.maxLength);
  }
  return data;
}

std::string Amplify(const std::string& input, size_t length) {
  // An empty input returns at once; repeating it would never reach length.
  if (input.empty()) return input;
  std::string out;
  out.reserve(length);
  while (out.size() < length) out += input;
  // Cuts the last copy short: abc at length 7 gives abcabca.
  out.resize(length);
  return out;
}

}  // namespace fuzz
