#pragma once

#include <chrono>
#include <thread>
#include <type_traits>
#include <utility>

namespace vantora::e2e {

using namespace std::chrono_literals;

constexpr auto pollInterval = 15ms;

// Polls until the condition holds; false when time ran out first. The
// condition is checked once more at the deadline, so a slow poll never loses
// a last chance.
template<typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds interval = pollInterval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

// Polls a producer of an optional-like value until it yields one; returns the
// last value (empty when time ran out).
template<typename Producer>
auto waitFor(Producer&& produce, std::chrono::milliseconds timeout, std::chrono::milliseconds interval = pollInterval)
    -> std::invoke_result_t<Producer>
{
    std::invoke_result_t<Producer> value{};
    waitUntil([&] { return bool(value = produce()); }, timeout, interval);
    return value;
}

} // namespace vantora::e2e
