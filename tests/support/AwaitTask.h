#pragma once

// Running QCoro tasks from a plain (non-coroutine) test body. Header only: the test programs that use it link
// QCoro themselves.

#include "support/TestSupport.h"

#include <QCoroTask>
#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

// A task started with startTask(): finished() turns true once it has ended, with or without an exception.
class StartedTask {
public:
    bool finished() const { return state_->done; }
    // The exception the task ended with, if any.
    std::exception_ptr error() const { return state_->error; }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    template <class T> friend StartedTask startTask(QCoro::Task<T> task);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    QCoro::Task<void> runner_;
};

// Starts a task on the event loop and returns at its first suspension; the test then drives the event loop
// (waitUntil, QSignalSpy::wait) and checks finished().
template <class T> StartedTask startTask(QCoro::Task<T> task) {
    StartedTask started;
    started.runner_ = [](QCoro::Task<T> task, std::shared_ptr<StartedTask::State> state) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }(std::move(task), started.state_);
    return started;
}

// Runs a task to its end on the event loop and hands back its result, or rethrows its exception (QCoro::waitFor
// of this QCoro version never returns when the task throws). Fails the test and throws when the task has not
// ended within the timeout.
template <class T> T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    if constexpr (std::is_void_v<T>) {
        StartedTask started = startTask(std::move(task));
        EXPECT_TRUE(waitUntil([&] { return started.finished(); }, timeout)) << "the task did not finish";
        if (started.error())
            std::rethrow_exception(started.error());
        if (!started.finished())
            throw std::runtime_error("the task did not finish");
    } else {
        auto result = std::make_shared<std::optional<T>>();
        StartedTask started =
            startTask([](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result) -> QCoro::Task<void> {
                result->emplace(co_await std::move(task));
            }(std::move(task), result));
        EXPECT_TRUE(waitUntil([&] { return started.finished(); }, timeout)) << "the task did not finish";
        if (started.error())
            std::rethrow_exception(started.error());
        if (!started.finished() || !*result)
            throw std::runtime_error("the task did not finish");
        return std::move(**result);
    }
}

} // namespace testsupport
