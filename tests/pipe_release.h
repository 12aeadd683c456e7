// Calls that must not wait on a named pipe, checked without hanging the test
// when they do: the call runs on its own thread, and if it has not returned in
// time a writer is opened and closed on the pipe, over and over, until the
// waiting reader sees the end of it and the call returns.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace kro {

// True when call() returned within `seconds` without the pipe being released.
template <class Call>
bool returnsWithoutWaitingOn(const std::string& pipe, Call call, int seconds = 10) {
  std::packaged_task<void()> task(call);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  const bool inTime = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
  }
  runner.join();
  return inTime;
}

}  // namespace kro
