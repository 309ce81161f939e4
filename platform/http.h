#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tessary::platform {

struct HttpResponse {
    bool isError = false;
    long status = 0;  // HTTP status, 0 when none arrived
    std::string body;
    std::string error;  // why, when isError
};

// An asynchronous GET of an http or https address. The completion runs later on the main loop,
// never inside `get`, exactly once per request while the client lives; a client destroyed with
// requests under way drops their completions without running them.
// Errors (`isError`, with `error` saying why and `body` empty): an address that is not http or
// https, a failed connection, no answer within kTimeoutMs, a body over kMaxBody, a status
// outside 200-299, and a redirect from https to plain http.
class HttpClient {
  public:
    static constexpr std::size_t kMaxBody = 1024 * 1024;
    static constexpr long kTimeoutMs = 15000;  // a whole request, connection included
    using Completion = std::function<void(const HttpResponse&)>;

    virtual ~HttpClient() = default;
    virtual void get(const std::string& url, Completion done) = 0;
    // Runs the completions of finished requests; called by the main loop.
    virtual void deliver() = 0;
    // Whether a request is still under way (finished ones wait for deliver()).
    virtual bool pending() const = 0;
    // Blocks until a request finishes or `timeoutMs` passes (headless runs wait in real time).
    virtual void waitForAny(int timeoutMs) = 0;
};

}  // namespace tessary::platform
