/*
 * Checks that RunInInputOrder computes results on several workers yet hands them over one by one
 * in input order. Each test passes a work function and a take function that share local variables
 * with the test, which are compared once the call has returned or thrown.
 */
#include "commands/ordered_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace veld {
namespace {

// Later inputs finish first: the results must still come in input order.
std::string SlowForEarly(std::size_t i, std::size_t count) {
  // With 200 inputs, input 0 sleeps 10 ms and input 199 only 50 µs.
  std::this_thread::sleep_for(std::chrono::microseconds(50 * (count - i)));
  return std::to_string(i);
}

TEST(RunInInputOrder, TakesResultsInInputOrderWhateverTheNumberOfWorkers) {
  const std::size_t count = 200;
  // Covers no workers, one, and more workers than the 200 inputs.
  for (int jobs : {0, 1, 2, 8, 300}) {
    std::vector<std::string> got;
    RunInInputOrder<std::string>(
        count, jobs, [&](std::size_t i) { return SlowForEarly(i, count); },
        [&](std::size_t i, std::string&& r) {
          // The vector has no lock, so this also relies on takes not overlapping.
          EXPECT_EQ(got.size(), i);
          got.push_back(r);
        });
    ASSERT_EQ(got.size(), count) << "jobs " << jobs;
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(got[i], std::to_string(i)) << "jobs " << jobs;
  }
}

TEST(RunInInputOrder, KeepsAtMostTwiceTheWorkersWaiting) {
  // `take` holds back; no worker may run further ahead than the window.
  std::atomic<std::size_t> started{0};
  std::size_t worst = 0;
  RunInInputOrder<int>(
      100, 3,
      [&](std::size_t) {
        ++started;
        return 0;
      },
      [&](std::size_t i, int&&) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Input i has started by now, so the unsigned difference cannot wrap; it counts the
        // started inputs not yet taken, this one included, hence 2 * 3 + 1 below.
        worst = std::max(worst, started.load() - i);
      });
  EXPECT_LE(worst, 6u + 1u);
}

TEST(RunInInputOrder, ThrowsAFailureAtItsTurnAfterTakingTheInputsBefore) {
  for (int jobs : {1, 4}) {
    std::vector<std::size_t> taken;
    EXPECT_THROW(RunInInputOrder<int>(
                     50, jobs,
                     [](std::size_t i) -> int {
                       if (i == 17) throw std::runtime_error("bad input");
                       return static_cast<int>(i);
                     },
                     [&](std::size_t i, int&&) { taken.push_back(i); }),
                 std::runtime_error);
    // Inputs 0 to 16 make 17; later ones may have finished but must not be taken.
    ASSERT_EQ(taken.size(), 17u) << "jobs " << jobs;
    EXPECT_EQ(taken.back(), 16u);
  }
}

TEST(RunInInputOrder, DoesNothingForNoInputs) {
  bool called = false;
  RunInInputOrder<int>(
      0, 4, [&](std::size_t) { called = true; return 0; },
      [&](std::size_t, int&&) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace veld
