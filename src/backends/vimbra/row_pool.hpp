#pragma once
// A small pool of worker threads that splits a range of image rows between them, so that ray
// casting a frame uses every core.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaron::vimbra {

class RowPool {
 public:
  // `threads` in all, the calling thread included; 0 picks one per CPU the process may use.
  explicit RowPool(int threads = 0);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  // Runs rows(begin, end) over [0, count) in small chunks on the workers and the calling thread,
  // and returns when every row is done. Not re-entrant: one call at a time.
  void ParallelFor(int count, const std::function<void(int, int)>& rows);
  int ThreadCount() const { return int(workers_.size()) + 1; }
  // The CPUs the calling thread may run on (its affinity mask), at least 1.
  static int UsableCpus();

 private:
  void WorkerLoop();
  void RunChunks();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int, int)>* job_ = nullptr;
  int count_ = 0;
  int chunk_ = 1;
  std::atomic<int> next_{0};
  int busy_ = 0;             // workers still inside the current job
  unsigned generation_ = 0;  // bumped for every job
  bool stop_ = false;
};

}  // namespace kelvaron::vimbra
