#pragma once

#include <string>
#include <utility>

namespace tessary::platform {

// What kind of failure a Status reports, for the callers that act on it; the message is for
// people and never compared.
enum class StatusCode {
    Ok,
    Failed,    // of no more particular kind: callers only report it
    NotFound,  // the file, or what else was asked for, is not there
    Busy,      // held by another process or connection now; it may succeed later
    Corrupt,   // there, but damaged, or not of the form this program makes
    IoError,   // the system could not read, write, sync or allocate (permissions included)
    Invalid,   // not acceptable as it is: larger than allowed, not a file, a bad name or value
};

// The outcome of an operation that can fail: ok, or an error with its kind and a message for
// people.
class Status {
  public:
    static Status ok() { return Status(); }
    static Status error(std::string message) {
        return Status(StatusCode::Failed, std::move(message));
    }
    static Status notFound(std::string message) {
        return Status(StatusCode::NotFound, std::move(message));
    }
    static Status busy(std::string message) { return Status(StatusCode::Busy, std::move(message)); }
    static Status corrupt(std::string message) {
        return Status(StatusCode::Corrupt, std::move(message));
    }
    static Status ioError(std::string message) {
        return Status(StatusCode::IoError, std::move(message));
    }
    static Status invalid(std::string message) {
        return Status(StatusCode::Invalid, std::move(message));
    }
    // An error of the kind `code` (not Ok: that is ok()).
    static Status withCode(StatusCode code, std::string message) {
        return Status(code == StatusCode::Ok ? StatusCode::Failed : code, std::move(message));
    }

    bool isOk() const { return code_ == StatusCode::Ok; }
    explicit operator bool() const { return isOk(); }
    StatusCode code() const { return code_; }
    const std::string& message() const { return message_; }

  private:
    Status() = default;
    Status(StatusCode code, std::string message) : code_(code), message_(std::move(message)) {}

    StatusCode code_ = StatusCode::Ok;
    std::string message_;
};

// The kind of failure an errno value stands for.
StatusCode codeOfSystemError(int error);

// The one translation of a failed system call into a Status: "PATH: OPERATION failed: REASON",
// REASON being the text of `error` (errno when not given), and its kind from the same number.
Status systemError(const std::string& operation, const std::string& path);
Status systemError(const std::string& operation, const std::string& path, int error);

}  // namespace tessary::platform
