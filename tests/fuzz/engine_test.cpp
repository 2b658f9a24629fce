/*
 * Checks the fuzz engine's pure parts: that a seed fixes the whole sequence of mutated inputs and
 * that each stays within the maximum length. It also checks that Amplify repeats text to an exact
 * length, and which command-line options the option parser takes or refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/engine/mutator.h"
#include "fuzz/engine/runner.h"

namespace {

// Every corpus pick and every mutation draws on one FuzzRandom, so the returned list depends only
// on the seed and the count.
std::vector<std::string> Inputs(uint64_t seed, int count) {
  fuzz::MutationSource source;
  source.corpus = {"{\"a\":[1,2]}", "\"path\" \"D:\\\\Steam\"\n"};
  source.dictionary = {"[", "\\\""};
  source.maxLength = 64;
  fuzz::FuzzRandom random{seed};
  std::vector<std::string> inputs;
  // Below(2) picks one of the two corpus entries, so it must stay below the corpus size.
  for (int i = 0; i < count; ++i) inputs.push_back(fuzz::Mutate(source.corpus[random.Below(2)], source, random));
  return inputs;
}

TEST(Mutate, TheSameSeedGivesTheSameInputs) {
  const std::vector<std::string> first = Inputs(7, 500);
  EXPECT_EQ(first, Inputs(7, 500));
  EXPECT_NE(first, Inputs(8, 500));
  // maxLength 64 bounds every mutated input, whatever the corpus entry or the dictionary adds.
  for (const std::string& input : first) EXPECT_LE(input.size(), 64u);
}

TEST(Amplify, RepeatsToTheLengthAndCuts) {
  // Worked: "ab" repeated to length 5 is "ab" + "ab" + "a", cut mid-copy.
  EXPECT_EQ(fuzz::Amplify("ab", 5), "ababa");
  EXPECT_EQ(fuzz::Amplify("abc", 3), "abc");
  EXPECT_EQ(fuzz::Amplify("", 8), "");
}

TEST(ParseFuzzOptions, ReadsTheOptionsAndRefusesTheRest) {
  // --corpus may be given more than once and collects the folders in order; with --seconds given,
  // iterations stays 0.
  const auto options = fuzz::ParseFuzzOptions({L"--corpus", L"a", L"--corpus", L"b", L"--save", L"s", L"--seed", L"42",
                                               L"--seconds", L"5", L"--timeout-ms", L"100", L"--memory-mb", L"64"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->inputFolders, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(options->saveFolder, L"s");
  EXPECT_EQ(options->seed, 42u);
  EXPECT_EQ(options->seconds, 5u);
  EXPECT_EQ(options->iterations, 0u);
  EXPECT_EQ(options->timeoutMs, 100u);
  EXPECT_EQ(options->memoryLimitMb, 64u);
  // Neither a count nor a time: a default number of iterations, never an endless run.
  EXPECT_GT(fuzz::ParseFuzzOptions({})->iterations, 0u);

  // Refused are a missing value, text, a sign, an unknown option, a zero timeout and a number too
  // large for its field.
  const std::vector<std::vector<std::wstring>> refused = {
      {L"--seed"}, {L"--seed", L"x"}, {L"--seed", L"-1"}, {L"--bogus", L"1"}, {L"--timeout-ms", L"0"},
      {L"--iterations", L"99999999999999999999"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args[0]);
    EXPECT_FALSE(fuzz::ParseFuzzOptions(args));
  }
}

}  // namespace
