/*
 * Carries either a result or a typed error out of a function by return value. A plain value
 * converts directly to Expected, and unexpected() wraps an error so that it converts as well.
 * Callers test the outcome before reading either side; the void form stores only the error.
 */
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantora {

// A value or a typed error, in the manner of C++23's std::expected, which the
// C++20 toolchain here lacks.
template<typename E>
struct Unexpected
{
    E error;
};

// Decaying the type makes the wrapper own its error even when an lvalue is passed.
template<typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error)
{
    return {std::forward<E>(error)};
}

template<typename T, typename E>
class [[nodiscard]] Expected
{
public:
    // Selecting by index keeps the two states apart even when T and E are the same type.
    Expected(T value)
        : state_(std::in_place_index<0>, std::move(value))
    {
    }
    Expected(Unexpected<E> failure)
        : state_(std::in_place_index<1>, std::move(failure.error))
    {
    }

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Throws std::bad_variant_access when an error is held; error() does likewise for a value.
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    const E& error() const { return std::get<1>(state_); }

    template<typename U>
    T value_or(U&& fallback) const
    {
        return has_value() ? value() : T(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> state_;
};

template<typename E>
class [[nodiscard]] Expected<void, E>
{
public:
    Expected() = default;
    Expected(Unexpected<E> failure)
        : error_(std::move(failure.error))
    {
    }

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }
    // Undefined on success, unlike the general form, which throws: test first.
    const E& error() const { return *error_; }

private:
    std::optional<E> error_;
};

} // namespace vantora
