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
  for (int i = 1; i < threads; ++i) _workers.emplace_back([this] { WorkerLoop(); });
}

RowPool::~RowPool() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stop = true;
  }
  _wake.notify_all();
  for (auto& t : _workers) t.join();
}

void RowPool::RunChunks() {
  for (;;) {
    const int begin = _next.fetch_add(_chunk);
    if (begin >= _count) return;
    (*_job)(begin, std::min(begin + _chunk, _count));
  }
}

void RowPool::WorkerLoop() {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(_mutex);
      _wake.wait(lock, [&] { return _stop || _generation != seen; });
      if (_stop) return;
      seen = _generation;
    }
    RunChunks();
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (--_busy == 0) _done.notify_one();
    }
  }
}

void RowPool::ParallelFor(int count, const std::function<void(int, int)>& rows) {
  if (count <= 0) return;
  if (_workers.empty()) {
    rows(0, count);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _job = &rows;
    _count = count;
    // Several chunks per thread keep the load even when some rows cost more than others.
    _chunk = std::max(1, count / (ThreadCount() * 4));
    _next.store(0);
    _busy = int(_workers.size());
    ++_generation;
  }
  _wake.notify_all();
  RunChunks();
  std::unique_lock<std::mutex> lock(_mutex);
  _done.wait(lock, [&] { return _busy == 0; });
  _job = nullptr;
}

}  // namespace kelvaron::vimbra
