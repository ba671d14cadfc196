#include "backends/vimbra/row_pool.hpp"

#include <sched.h>

#include <algorithm>

namespace kelvaron::vimbra {

int RowPool::UsableCpus() {
  // The CPUs this process may run on (taskset, cpusets of containers), not the machine's: more
  // workers than those only take turns on them.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}

RowPool::RowPool(int threads) {
  if (threads <= 0) threads = UsableCpus();
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

RowPool::~RowPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void RowPool::RunChunks() {
  for (;;) {
    const int begin = next_.fetch_add(chunk_);
    if (begin >= count_) return;
    (*job_)(begin, std::min(begin + chunk_, count_));
  }
}

void RowPool::WorkerLoop() {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    RunChunks();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

void RowPool::ParallelFor(int count, const std::function<void(int, int)>& rows) {
  if (count <= 0) return;
  if (workers_.empty()) {
    rows(0, count);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &rows;
    count_ = count;
    // Several chunks per thread keep the load even when some rows cost more than others.
    chunk_ = std::max(1, count / (ThreadCount() * 4));
    next_.store(0);
    busy_ = int(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  RunChunks();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  job_ = nullptr;
}

}  // namespace kelvaron::vimbra
