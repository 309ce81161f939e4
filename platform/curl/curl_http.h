#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/http.h"

namespace tessary::platform {

class Trace;

struct CurlHttpSettings {
    long timeoutMs = HttpClient::kTimeoutMs;
    // A file of certificates to trust instead of the system's (tests serve https with their own).
    std::string caFile;
};

// HTTP GET on libcurl. One worker thread, started by the first request, carries every transfer;
// completions wait in a queue until the main loop calls deliver(). `wake`, when given, is called
// from the worker when a request finishes so that a sleeping loop wakes up. libcurl is set up by
// the first request, never before. Destroying the client aborts the transfers under way at once.
// A libcurl older than 7.85 cannot be told which protocols a redirect may use: with one, every
// request fails with a logged reason rather than risk a downgrade.
std::unique_ptr<HttpClient> makeCurlHttpClient(Trace& trace, std::function<void()> wake = {},
                                               CurlHttpSettings settings = {});

}  // namespace tessary::platform
