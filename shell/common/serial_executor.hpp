// A small pool of worker threads on which the work for one key (a file path)
// runs strictly in the order it was submitted, while different keys run side
// by side. Destroying it waits for the queued work, so no write is dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace penmoor {

class SerialExecutor {
 public:
  explicit SerialExecutor(unsigned threads = 4);
  ~SerialExecutor();
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  void submit(const std::string& key, std::function<void()> task);

 private:
  void worker();

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::deque<std::function<void()>>> strands_;  // queued work per key
  std::deque<std::string> ready_;  // keys with work and no worker on them
  std::map<std::string, bool> busy_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace penmoor
