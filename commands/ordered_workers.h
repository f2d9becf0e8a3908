// Work on a list of inputs by several workers, with results taken in the
// order of the list: the output of a batch is the same whatever the number of
// workers and whichever finishes first.
#ifndef VELD_COMMANDS_ORDERED_WORKERS_H_
#define VELD_COMMANDS_ORDERED_WORKERS_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veld {

// The number of workers a batch uses when none is asked for: the machine's
// cores, at least 1.
inline int DefaultJobs() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

// Runs `work(i)` for each i in [0, count) on `jobs` worker threads and hands
// each result to `take(i, result)` on the calling thread, in the order of i,
// as soon as it and every one before it are done. `jobs` <= 1 runs in this
// thread alone, no threads made: work(0), take(0), work(1), take(1), ...
// `work` must be safe to call from several threads at once; `take` never is
// called from two at once. At most `perWorker` * jobs results wait to be
// taken (2 unless asked), so memory does not grow with `count`; a batch
// whose inputs differ much in cost asks for more, so that one costly input
// at the head does not keep every other worker waiting for room.
// An exception from `work(i)` or `take(i)` stops the workers (those under
// way finish their input first) and is thrown again from here, at i's turn:
// a batch that wants to go on past a failing input returns its failure as
// part of R rather than throwing.
template <typename R>
void RunInInputOrder(std::size_t count, int jobs, const std::function<R(std::size_t)>& work,
                     const std::function<void(std::size_t, R&&)>& take,
                     std::size_t perWorker = 2) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) take(i, work(i));
    return;
  }
  const std::size_t window = std::max<std::size_t>(perWorker, 1) * static_cast<std::size_t>(jobs);
  struct Slot {
    std::optional<R> result;
    std::exception_ptr failure;
    bool done = false;
  };
  std::vector<Slot> waiting(window);  // input i waits in waiting[i % window]
  std::mutex mutex;
  // Two conditions, so that a change wakes only the thread it concerns: a
  // worker waits for room in the window, the taker for the result it takes
  // next. One condition for both would wake every thread at every result.
  std::condition_variable room;
  std::condition_variable ready;
  std::size_t next = 0;   // the next input a worker takes
  std::size_t taken = 0;  // inputs handed to `take` so far
  bool stop = false;

  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room.wait(lock, [&] { return stop || next >= count || next < taken + window; });
      if (stop || next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      std::optional<R> result;
      std::exception_ptr failure;
      try {
        result.emplace(work(i));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      Slot& slot = waiting[i % window];
      slot.result = std::move(result);
      slot.failure = failure;
      slot.done = true;
      if (i == taken) ready.notify_one();
    }
  };
  const std::size_t threads = std::min(static_cast<std::size_t>(jobs), count);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(worker);

  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (taken < count) {
      Slot& slot = waiting[taken % window];
      ready.wait(lock, [&] { return slot.done; });
      std::optional<R> result = std::move(slot.result);
      failure = slot.failure;
      slot = Slot();
      if (failure) break;
      lock.unlock();
      try {
        take(taken, std::move(*result));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) break;
      ++taken;
      room.notify_one();
    }
    stop = true;
    room.notify_all();
  }
  for (std::thread& t : workers) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace veld

#endif  // VELD_COMMANDS_ORDERED_WORKERS_H_
