// The host's parallel loop: every index exactly once, on the thread count of the innermost scope.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "c4d_parallel.h"
#include "host_threads.h"

namespace
{
TEST(ParallelFor, CoversEveryIndexOnceOnTheScopesThreadCount)
{
  const struct
  {
    Int32 count, threads;
  } rows[] = {{0, 4}, {1, 4}, {7, 1}, {1000, 3}, {1000, 0}};
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.count << " indices, " << r.threads << " threads");
    const hostrt::WorkerThreadScope scope(r.threads);
    if (r.threads > 0)
    {
      EXPECT_EQ(GeGetCurrentThreadCount(), r.threads);
    }
    EXPECT_GE(GeGetCurrentThreadCount(), 1);
    std::vector<std::atomic<Int32>> hits(size_t(r.count));
    ParallelFor(r.count, [&](Int32 begin, Int32 end) {
      EXPECT_LE(0, begin);
      EXPECT_LT(begin, end);
      EXPECT_LE(end, r.count);
      for (Int32 i = begin; i < end; ++i)
        ++hits[size_t(i)];
    });
    for (Int32 i = 0; i < r.count; ++i)
      EXPECT_EQ(hits[size_t(i)].load(), 1) << "index " << i;
  }

  // Scopes nest and give back the outer count
  const hostrt::WorkerThreadScope outer(5);
  {
    const hostrt::WorkerThreadScope inner(2);
    EXPECT_EQ(GeGetCurrentThreadCount(), 2);
  }
  EXPECT_EQ(GeGetCurrentThreadCount(), 5);
}
}  // namespace
