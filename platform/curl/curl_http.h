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
    // The library opened on the first request (tests name one that does not exist).
    std::string library = "libcurl.so.4";
};

// HTTP GET on libcurl. One worker thread, started by the first request, carries every transfer;
// completions wait in a queue until the main loop calls deliver(). `wake`, when given, is called
// from the worker when a request finishes so that a sleeping loop wakes up. libcurl is not linked:
// the worker opens and sets it up on the first request, never before. Destroying the client
// aborts the transfers under way at once. Without a libcurl that can be opened, or with one older
// than 7.85 (which cannot be told which protocols a redirect may use, so a downgrade is
// possible), every request fails and the reason is logged once.
std::unique_ptr<HttpClient> makeCurlHttpClient(Trace& trace, std::function<void()> wake = {},
                                               CurlHttpSettings settings = {});

}  // namespace tessary::platform
