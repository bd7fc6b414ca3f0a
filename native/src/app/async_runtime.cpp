/*
 * Runs tasks on two separate thread pools built from one class, so blocking work cannot use up the
 * threads of ordinary tasks. A push queues the task under the pool's mutex and may start a thread,
 * and each thread loops in run, taking tasks in queue order. Shutting down lets the queued tasks
 * finish, then joins the threads.
 */
#include "app/async_runtime.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "panic_log/panic_log.hpp"

namespace tessary::app {

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t blocking_threads)
    : tasks_("async-worker", workers), blocking_("blocking", blocking_threads) {}

AsyncRuntime::~AsyncRuntime() {
    shut_down();
}

std::size_t AsyncRuntime::default_workers() {
    return std::max<std::size_t>(4, std::thread::hardware_concurrency());
}

void AsyncRuntime::spawn(std::function<void()> task) {
    tasks_.push(std::move(task));
}

void AsyncRuntime::spawn_blocking(std::function<void()> work) {
    blocking_.push(std::move(work));
}

// Tasks drain first, so one still running can hand work to the blocking pool; a task spawned by
// blocking work after that is dropped.
void AsyncRuntime::shut_down() {
    tasks_.shut_down();
    blocking_.shut_down();
}

std::size_t AsyncRuntime::started_threads() {
    return tasks_.started() + blocking_.started();
}

// A size of 0 becomes 1, since without a thread queued tasks would never run.
AsyncRuntime::Pool::Pool(std::string name, std::size_t threads)
    : name_(std::move(name)), max_threads_(std::max<std::size_t>(1, threads)) {}

AsyncRuntime::Pool::~Pool() {
    shut_down();
}

void AsyncRuntime::Pool::push(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
        // Each idle thread takes one queued task; a task beyond them starts a thread while there is room.
        if (queue_.size() > idle_ && threads_.size() < max_threads_) {
            auto index = threads_.size();
            threads_.emplace_back([this, index] { run(index); });
        }
    }
    wake_.notify_one();
}

std::size_t AsyncRuntime::Pool::started() {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void AsyncRuntime::Pool::shut_down() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // No thread is started once stopping is set, so the list no longer changes.
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    // Locked only after the joins, because the ending threads need the mutex to drain the queue.
    std::lock_guard lock(mutex_);
    threads_.clear();
}

void AsyncRuntime::Pool::run(std::size_t index) {
    panic_log::set_thread_name(fmt::format("{}-{}", name_, index));
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) return; // stopping, and nothing left to run
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // The mutex is released by now, so a task may itself spawn another.
        panic_log::guard(task);
    }
}

} // namespace tessary::app
