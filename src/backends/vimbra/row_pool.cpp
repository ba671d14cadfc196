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
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    _wake.wait(lock, [&] { return _stop || _openSlots > 0; });
    if (_stop) return;
    // Taken under the mutex, so the job cannot end between the check and the entry.
    --_openSlots;
    ++_inside;
    lock.unlock();
    RunChunks();
    lock.lock();
    if (--_inside == 0) _done.notify_one();
  }
}

void RowPool::ParallelFor(int count, const std::function<void(int, int)>& rows, int threads) {
  if (count <= 0) return;
  const int workers = int(_workers.size());
  const int helpers = std::min({workers, threads > 0 ? threads - 1 : workers, count - 1});
  if (helpers <= 0) {
    rows(0, count);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _job = &rows;
    _count = count;
    // Several chunks per thread keep the load even when some rows cost more than others.
    _chunk = std::max(1, count / ((helpers + 1) * 4));
    _next.store(0);
    _openSlots = helpers;
  }
  if (helpers == workers) {
    _wake.notify_all();
  } else {
    for (int i = 0; i < helpers; ++i) _wake.notify_one();
  }
  RunChunks();
  // Every chunk is taken: workers that have not woken yet have nothing left to do here.
  std::unique_lock<std::mutex> lock(_mutex);
  _openSlots = 0;
  _done.wait(lock, [&] { return _inside == 0; });
  _job = nullptr;
}

}  // namespace kelvaron::vimbra
