/*
 * Result holds either a value or an error in a variant. fail() wraps an error in Failure, so a
 * dedicated constructor can tell a failure from a value even when T and E are the same type. The
 * void specialisation keeps only an error and a flag. Callers test ok() or the bool conversion
 * before calling value() or error().
 */
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

// A value or the error that prevented it; how fallible operations return. Build a failure with
// `fail(error)`:   Result<QString, Error> read() { if (...) return fail(Error::posix(errno)); return text; }
template <typename E>
struct Failure
{
    E error;
};

template <typename E>
Failure<std::decay_t<E>> fail(E &&error)
{
    return {std::forward<E>(error)};
}

template <typename T, typename E>
class [[nodiscard]] Result
{
public:
    // Implicit, so a plain `return text;` becomes a success.
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
        requires std::is_constructible_v<E, F>
    Result(Failure<F> failure) : m_data(std::in_place_index<1>, E(std::move(failure.error)))
    {
    }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Goes through std::get, so calling it on a failure throws std::bad_variant_access; error() on
    // a success throws the same way.
    T &value() & { return std::get<0>(m_data); }
    const T &value() const & { return std::get<0>(m_data); }
    // The rvalue overload moves the value out, as std::move(opened.value()) relies on.
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const E &error() const { return std::get<1>(m_data); }

    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

private:
    std::variant<T, E> m_data;
};

template <typename E>
class [[nodiscard]] Result<void, E>
{
public:
    Result() = default;
    template <typename F>
        requires std::is_constructible_v<E, F>
    Result(Failure<F> failure) : m_error(E(std::move(failure.error))), m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E &error() const { return m_error; }

private:
    // Default-constructed on success, so E must be default-constructible, and error() on a success
    // returns this empty error.
    E m_error{};
    bool m_failed = false;
};
