#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tessary::platform {

class Trace;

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

// Whether `url` begins with `scheme` (given in lower case, "https://"), letters in any case.
bool hasScheme(std::string_view url, std::string_view scheme);

// An error answer saying why.
HttpResponse httpFailure(std::string why, long status = 0);

// What every back-end does on the main loop's side: each request is traced and its completion
// filed under a number of its own; the back-end hands back the finished requests by number,
// and `deliver` traces each ending and runs its completion.
class HttpCompletions {
  public:
    using Finished = std::deque<std::pair<std::uint64_t, HttpResponse>>;

    explicit HttpCompletions(Trace& trace) : trace_(trace) {}
    // Traces the request for `url` and files `done`; gives the request's number.
    std::uint64_t begin(const std::string& url, HttpClient::Completion done);
    // Runs the completions of `finished`, in order, each once.
    void deliver(const Finished& finished);

  private:
    Trace& trace_;
    std::map<std::uint64_t, HttpClient::Completion> callbacks_;
    std::uint64_t nextId_ = 1;
};

}  // namespace tessary::platform
