#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace engine::testing {

/// Runs an action on a thread of its own after a delay: something for a test to happen while the
/// main thread sleeps in the frame wait. Destroyed before the delay is out, it drops the action;
/// either way it joins its thread.
class RunLater {
public:
    RunLater(std::chrono::milliseconds delay, std::function<void()> action)
        : thread_([this, delay, action = std::move(action)](const std::stop_token& stop) {
              std::mutex mutex;
              std::unique_lock lock(mutex);
              // Only the stop (or the time running out) ends this wait.
              cancelled_.wait_for(lock, stop, delay, [] { return false; });
              if (!stop.stop_requested()) {
                  action();
              }
          }) {}
    RunLater(const RunLater&) = delete;
    RunLater& operator=(const RunLater&) = delete;
    ~RunLater() = default; // the thread is asked to stop and joined

private:
    std::condition_variable_any cancelled_;
    std::jthread thread_;
};

} // namespace engine::testing
