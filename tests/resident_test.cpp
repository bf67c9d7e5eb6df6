// Code pages let go of: found only in code segments, and transparent to the
// code that runs there.
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine/platform/resident.hpp"

namespace {

bool inside(const std::vector<lw::CodeRange>& ranges, const void* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  for (const lw::CodeRange& r : ranges)
    if (a >= r.lo && a < r.hi) return true;
  return false;
}

// Lives in the test binary's writable data.
int gWritten = 7;

TEST(ResidentPages, CodeRangesHoldCodeAndNoData) {
  // The test binary: its functions are in a range, its data is not.
  const auto own = lw::codeRanges("lanewise_tests");
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(inside(own, reinterpret_cast<const void*>(&inside)));
  EXPECT_FALSE(inside(own, &gWritten));
  const std::string text = "read-only data";
  EXPECT_FALSE(inside(own, text.data()));  // the heap

  const auto libc = lw::codeRanges("libc.so");
  ASSERT_FALSE(libc.empty());
  // A libc function no sanitizer runtime stands in for.
  EXPECT_TRUE(inside(libc, reinterpret_cast<const void*>(&gnu_get_libc_version)));
  EXPECT_FALSE(inside(libc, stdout));  // libc's own writable data

  EXPECT_TRUE(lw::codeRanges("no-such-library-loaded").empty());
  EXPECT_TRUE(lw::codeRanges("").empty());
  EXPECT_EQ(lw::releaseCodePages({}), 0u);
}

TEST(ResidentPages, ReleasedCodeRunsTheSameAfter) {
  char before[64];
  std::snprintf(before, sizeof before, "%d %.3f %s", 42, 2.5, "lanes");
  const auto ranges = lw::codeRanges("libc.so");
  const auto own = lw::codeRanges("lanewise_tests");
  EXPECT_GT(lw::releaseCodePages(ranges), 0u);
  EXPECT_GT(lw::releaseCodePages(own), 0u);
  char after[64];
  std::snprintf(after, sizeof after, "%d %.3f %s", 42, 2.5, "lanes");
  EXPECT_STREQ(before, after);
  EXPECT_EQ(gWritten, 7);  // data is untouched
}

// Waits up to a few seconds for `done`.
template <class F>
bool eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ResidentPages, TrimmerReleasesThroughABurstAndThenRests) {
  lw::CodePageTrimmer trimmer("libc.so", std::chrono::milliseconds(1));
  EXPECT_FALSE(trimmer.busy());
  trimmer.releaseOnce();
  ASSERT_TRUE(eventually([&] { return trimmer.releases() == 1 && !trimmer.busy(); }));

  trimmer.begin();
  EXPECT_TRUE(trimmer.busy());
  ASSERT_TRUE(eventually([&] { return trimmer.releases() >= 4; }));  // again and again while it lasts
  trimmer.end();
  ASSERT_TRUE(eventually([&] { return !trimmer.busy(); }));
  const int rested = trimmer.releases();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(trimmer.releases(), rested);
  trimmer.end();  // without a burst: nothing
  EXPECT_FALSE(trimmer.busy());
}

// Under its budget a burst lets nothing go until it ends.
TEST(ResidentPages, TrimmerWithinItsBudgetWaitsForTheEnd) {
  EXPECT_GT(lw::residentBytes(), 0u);
  lw::CodePageTrimmer trimmer("libc.so", std::chrono::milliseconds(1), std::size_t(1) << 50);
  trimmer.begin();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(trimmer.releases(), 0);
  trimmer.end();
  ASSERT_TRUE(eventually([&] { return !trimmer.busy(); }));
  EXPECT_EQ(trimmer.releases(), 1);
}

}  // namespace
