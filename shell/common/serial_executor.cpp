/*
 * Queues tasks per key and has each key drained by one worker at a time. submit lists an idle key
 * as ready; a worker claims it and runs its tasks until none is left. One mutex guards the queues
 * and flags, and it is released while a task runs.
 */
#include "shell/common/serial_executor.hpp"

namespace penmoor {

SerialExecutor::SerialExecutor(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { worker(); });
}

SerialExecutor::~SerialExecutor() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void SerialExecutor::submit(const std::string& key, std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    auto& q = strands_[key];
    q.push_back(std::move(task));
    // The running task has already left its queue, so a size of 1 can also mean a busy key, which
    // its worker goes on to drain itself.
    if (q.size() == 1 && !busy_[key]) ready_.push_back(key);
  }
  cv_.notify_one();
}

void SerialExecutor::worker() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
    if (ready_.empty()) {
      if (stopping_) return;
      continue;
    }
    std::string key = std::move(ready_.front());
    ready_.pop_front();
    busy_[key] = true;
    // Drain this key's queue in order; other workers take other keys meanwhile.
    for (;;) {
      auto it = strands_.find(key);
      if (it == strands_.end() || it->second.empty()) break;
      auto task = std::move(it->second.front());
      it->second.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
    strands_.erase(key);
    busy_.erase(key);
  }
}

}  // namespace penmoor
