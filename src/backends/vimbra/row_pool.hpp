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
  int ThreadCount() const { return int(_workers.size()) + 1; }
  // The CPUs the calling thread may run on (its affinity mask), at least 1.
  static int UsableCpus();

 private:
  void WorkerLoop();
  void RunChunks();

  std::vector<std::thread> _workers;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _done;
  const std::function<void(int, int)>* _job = nullptr;
  int _count = 0;
  int _chunk = 1;
  std::atomic<int> _next{0};
  int _busy = 0;             // workers still inside the current job
  unsigned _generation = 0;  // bumped for every job
  bool _stop = false;
};

}  // namespace kelvaron::vimbra
