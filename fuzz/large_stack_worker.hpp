#pragma once

// Deeply nested input is walked recursively, so a fuzz target reads every
// input on one worker thread with a large stack (address space only), as the
// programs run their jobs. One thread serves every input: a new thread per
// input would leave the sanitizer's shadow of each touched stack behind and
// grow the process without bound.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace FuzzWorker {

class worker {
 public:
  using job = void (*)(std::string_view);

  explicit worker(job read) : read_(read) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{1} << 30);
    if (pthread_create(&thread_, &attr, &worker::loop, this) != 0) std::abort();
    pthread_attr_destroy(&attr);
  }

  // Reads the text on the worker thread and waits until it is done.
  void run(std::string_view text) {
    std::unique_lock<std::mutex> lock(m_);
    text_ = text;
    pending_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !pending_; });
  }

 private:
  static void* loop(void* self) {
    auto* w = static_cast<worker*>(self);
    std::unique_lock<std::mutex> lock(w->m_);
    for (;;) {
      w->cv_.wait(lock, [w] { return w->pending_; });
      w->read_(w->text_);
      w->pending_ = false;
      w->cv_.notify_all();
    }
    return nullptr;
  }

  job read_;
  pthread_t thread_{};
  std::mutex m_;
  std::condition_variable cv_;
  std::string_view text_;
  bool pending_ = false;
};

// Runs read on the one worker of the target (made at the first call and
// never destroyed: it waits on its condition to the end).
inline void run_on_worker(worker::job read, std::string_view text) {
  static worker* const w = new worker(read);
  w->run(text);
}

}  // namespace FuzzWorker
