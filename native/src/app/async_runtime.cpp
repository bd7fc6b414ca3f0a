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

void AsyncRuntime::shut_down() {
    tasks_.shut_down();
    blocking_.shut_down();
}

AsyncRuntime::Pool::Pool(std::string name, std::size_t threads) : name_(std::move(name)) {
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this, i] { run(i); });
}

AsyncRuntime::Pool::~Pool() {
    shut_down();
}

void AsyncRuntime::Pool::push(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void AsyncRuntime::Pool::shut_down() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

void AsyncRuntime::Pool::run(std::size_t index) {
    panic_log::set_thread_name(fmt::format("{}-{}", name_, index));
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping, and nothing left to run
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        panic_log::guard(task);
    }
}

} // namespace tessary::app
