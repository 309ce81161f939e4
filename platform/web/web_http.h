#pragma once

#include <memory>

#include "platform/http.h"

namespace tessary::platform {
class Trace;
}

namespace tessary::platform::web {

// HTTP GET through the browser (emscripten's fetch, an XMLHttpRequest underneath). The browser
// carries every transfer; finished ones wait until the main loop calls deliver(). The page's
// own rules apply as well: the server must allow the page's origin (CORS), and a page served
// over https cannot reach plain http at all. A redirect from https to http is refused here too,
// by the address the answer finally came from. A body over kMaxBody is abandoned as soon as its
// size shows. A client destroyed with requests under way drops their completions; the browser's
// transfers finish on their own and are then let go.
std::unique_ptr<HttpClient> makeWebHttpClient(Trace& trace);

}  // namespace tessary::platform::web
