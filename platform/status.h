#pragma once

#include <string>
#include <utility>

namespace tessary::platform {

// The outcome of an operation that can fail: ok, or an error with a message for people.
class Status {
  public:
    static Status ok() { return Status(); }
    static Status error(std::string message) { return Status(std::move(message)); }

    bool isOk() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }

  private:
    Status() = default;
    explicit Status(std::string message) : ok_(false), message_(std::move(message)) {}

    bool ok_ = true;
    std::string message_;
};

// The one translation of a failed system call into a Status: "PATH: OPERATION failed: REASON",
// REASON being the text of `error` (errno when not given).
Status systemError(const std::string& operation, const std::string& path);
Status systemError(const std::string& operation, const std::string& path, int error);

}  // namespace tessary::platform
