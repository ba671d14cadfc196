#pragma once
// A small pool of worker threads that splits a range of image rows between them, so that ray
// casting a frame uses every core.
//
// A job wakes only the workers it asks for, and the caller takes chunks itself: it returns as
// soon as every row is done and no worker is inside the job, without waiting for workers that
// have not woken yet (on a busy machine a woken thread may wait milliseconds for a core; it then
// finds the job gone and sleeps again). Idle workers sleep on a condition variable; nothing spins.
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

  // Runs rows(begin, end) over [0, count) in small chunks on the calling thread and up to
  // `threads` - 1 workers (0: all of them), and returns when every row is done. Which thread runs
  // which rows varies from call to call, so rows must not depend on each other. Not re-entrant:
  // one call at a time.
  void ParallelFor(int count, const std::function<void(int, int)>& rows, int threads = 0);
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
  // The current job; written under the mutex while no worker is inside one.
  const std::function<void(int, int)>* _job = nullptr;
  int _count = 0;
  int _chunk = 1;
  std::atomic<int> _next{0};
  int _openSlots = 0;  // workers the current job still takes
  int _inside = 0;     // workers running the current job's chunks
  bool _stop = false;
};

}  // namespace kelvaron::vimbra
