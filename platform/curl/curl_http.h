#pragma once

#include <functional>
#include <memory>

#include "platform/http.h"

namespace tessary::platform {

class Trace;

// HTTP GET on libcurl, one worker thread per request; completions wait in a queue until the main
// loop calls deliver(). `wake`, when given, is called from the worker when a request finishes so
// that a sleeping loop wakes up. Requests time out after `timeoutMs`.
std::unique_ptr<HttpClient> makeCurlHttpClient(Trace& trace, std::function<void()> wake = {},
                                               long timeoutMs = 10000);

}  // namespace tessary::platform
