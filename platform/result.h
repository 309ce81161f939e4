#pragma once

#include <utility>
#include <variant>

#include "platform/status.h"

namespace tessary::platform {

// A value, or the error that kept it from being made.
template <typename T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}       // NOLINT(google-explicit-constructor)
    Result(Status error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool isOk() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return isOk(); }

    // Only when isOk().
    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only when !isOk().
    const Status& error() const { return std::get<Status>(state_); }
    // The error; Status::ok() when there is a value.
    Status status() const { return isOk() ? Status::ok() : error(); }

  private:
    std::variant<T, Status> state_;
};

}  // namespace tessary::platform
