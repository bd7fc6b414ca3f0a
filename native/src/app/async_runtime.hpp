#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessary::app {

// Runs the asynchronous commands' tasks on worker threads, and blocking work on a pool of its own. A
// task that panics is logged and ends alone; the pool goes on. A pool starts a thread only when a task
// finds no idle one, up to its size, so an idle program holds only as many threads as it ever needed at
// once.
class AsyncRuntime {
public:
    explicit AsyncRuntime(std::size_t workers = default_workers(), std::size_t blocking_threads = 16);
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    void spawn(std::function<void()> task);
    void spawn_blocking(std::function<void()> work);
    // Finishes the queued tasks and stops the threads.
    void shut_down();

    static std::size_t default_workers();
    // How many threads the pools have started so far.
    std::size_t started_threads();

private:
    class Pool {
    public:
        Pool(std::string name, std::size_t threads);
        ~Pool();
        void push(std::function<void()> task);
        void shut_down();
        std::size_t started();

    private:
        void run(std::size_t index);
        std::string name_;
        std::size_t max_threads_;
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::function<void()>> queue_;
        // Threads waiting for a task.
        std::size_t idle_ = 0;
        bool stopping_ = false;
        std::vector<std::thread> threads_;
    };

    Pool tasks_;
    Pool blocking_;
};

} // namespace tessary::app
