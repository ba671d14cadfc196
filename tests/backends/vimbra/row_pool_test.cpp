// The sensors' row pool: every row of a job runs exactly once, on no more threads than the job
// asks for, however short the job and however late the workers wake, and nothing of a job runs after ParallelFor has returned (each job's
// rows live on the heap for one loop turn only, so a late call would write freed memory, which
// the sanitizer build reports).
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "backends/vimbra/row_pool.hpp"

namespace kelvaron::vimbra {
namespace {

TEST(RowPoolTest, EveryRowOfEveryJobRunsOnceBeforeTheCallReturns) {
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    RowPool pool(threads);
    EXPECT_EQ(pool.ThreadCount(), threads);
    // Many short jobs, so that workers are often still waking while the next one is posted.
    for (int job = 0; job < 2000; ++job) {
      const int count = 1 + job % 37;
      auto visits = std::make_unique<std::vector<std::atomic<int>>>(count);
      // Every third job on all threads, the others on at most one or two.
      const int cap = job % 3;
      std::mutex seenMutex;
      std::set<std::thread::id> seen;
      const std::function<void(int, int)> rows = [&](int begin, int end) {
        ASSERT_LE(0, begin);
        ASSERT_LE(end, count);
        for (int r = begin; r < end; ++r) ++(*visits)[std::size_t(r)];
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.insert(std::this_thread::get_id());
      };
      pool.ParallelFor(count, rows, cap);
      const bool once = std::all_of(visits->begin(), visits->end(),
                                    [](const std::atomic<int>& v) { return v.load() == 1; });
      ASSERT_TRUE(once) << "job " << job << " of " << count << " rows";
      ASSERT_LE(int(seen.size()), cap > 0 ? cap : threads) << "job " << job;
      visits.reset();  // a worker still inside the job would now write freed memory
    }
  }
}

TEST(RowPoolTest, NoRowsIsNoCall) {
  RowPool pool(4);
  int calls = 0;
  pool.ParallelFor(0, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// Under `taskset -c 0,1` (or a container's cpuset) a pool of "one per CPU" has two threads, not
// one per core of the machine.
TEST(RowPoolTest, ByDefaultOneThreadPerCpuTheThreadMayUse) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  if (CPU_COUNT(&allowed) < 3) GTEST_SKIP() << "needs three CPUs to narrow the set to two";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two), ++taken;
  int threads = 0, usable = 0;
  // On a thread of its own, so that the test program's other threads keep their CPUs.
  std::thread([&] {
    if (sched_setaffinity(0, sizeof(two), &two) != 0) return;
    usable = RowPool::UsableCpus();
    threads = RowPool(0).ThreadCount();
  }).join();
  EXPECT_EQ(usable, 2);
  EXPECT_EQ(threads, 2);
}

}  // namespace
}  // namespace kelvaron::vimbra
