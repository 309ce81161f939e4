#include "platform/web/web_http.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/trace.h"
#include "platform/web/page.h"

namespace tessary::platform::web {

namespace {

// A request that ends this close to the time-out without a status ran into it.
constexpr double kTimeoutMarginMs = 250;
// XMLHttpRequest's readyState when the whole answer is in.
constexpr unsigned short kDone = 4;

// What the client and its transfers share: the client may go while the browser still carries a
// transfer, whose callbacks then only drop their answer here.
struct Shared {
    HttpCompletions::Finished finished;
    int inFlight = 0;
};

// One transfer, owned by the browser's callbacks from emscripten_fetch until it ends.
struct Transfer {
    std::shared_ptr<Shared> shared;
    std::uint64_t id = 0;
    bool secure = false;  // asked for over https
    double startedMs = 0;
};

void settle(Transfer& transfer, HttpResponse response) {
    --transfer.shared->inFlight;
    transfer.shared->finished.emplace_back(transfer.id, std::move(response));
}

// Lets go of the browser's side of a transfer once it has ended; it calls back no more.
void release(emscripten_fetch_t* fetch) {
    fetch->__attributes.onerror = nullptr;
    fetch->__attributes.onprogress = nullptr;
    emscripten_fetch_close(fetch);
}

std::unique_ptr<Transfer> takeTransfer(emscripten_fetch_t* fetch) {
    return std::unique_ptr<Transfer>(static_cast<Transfer*>(fetch->userData));
}

void onSuccess(emscripten_fetch_t* fetch) {
    const auto transfer = takeTransfer(fetch);
    const long status = fetch->status;
    char* finalUrl = tessary_web_fetch_final_url(fetch->id);
    const bool downgraded =
        transfer->secure && finalUrl != nullptr && hasScheme(finalUrl, "http://");
    std::free(finalUrl);
    if (downgraded) {
        settle(*transfer, httpFailure("refused a redirect away from https", status));
    } else if (fetch->numBytes > HttpClient::kMaxBody) {
        settle(*transfer, httpFailure("the answer is larger than 1 MiB", status));
    } else {
        HttpResponse response;
        response.status = status;
        response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        settle(*transfer, std::move(response));
    }
    release(fetch);
}

void onError(emscripten_fetch_t* fetch) {
    const auto transfer = takeTransfer(fetch);
    const long status = fetch->status;
    if (status != 0) {
        settle(*transfer, httpFailure("HTTP status " + std::to_string(status), status));
    } else if (emscripten_get_now() - transfer->startedMs >=
               HttpClient::kTimeoutMs - kTimeoutMarginMs) {
        settle(*transfer, httpFailure("no answer within " +
                                      std::to_string(HttpClient::kTimeoutMs / 1000) + " s"));
    } else {
        // The browser tells a page no more: no connection, or refused by its rules (CORS,
        // mixed content).
        settle(*transfer, httpFailure("the browser could not make the request"));
    }
    release(fetch);
}

void onProgress(emscripten_fetch_t* fetch) {
    // Once the body is whole the load follows in the same task and cannot be stopped any more:
    // onSuccess judges its size then.
    if (fetch->readyState >= kDone) return;
    // dataOffset + numBytes is what has arrived; totalBytes is the announced length, if any.
    if (fetch->dataOffset + fetch->numBytes <= HttpClient::kMaxBody &&
        fetch->totalBytes <= HttpClient::kMaxBody)
        return;
    const auto transfer = takeTransfer(fetch);
    tessary_web_fetch_abort(fetch->id);
    settle(*transfer, httpFailure("the answer is larger than 1 MiB", fetch->status));
    release(fetch);
}

class WebHttpClient final : public HttpClient {
  public:
    explicit WebHttpClient(Trace& trace) : completions_(trace) {}

    void get(const std::string& url, Completion done) override {
        const std::uint64_t id = completions_.begin(url, std::move(done));
        ++shared_->inFlight;
        auto transfer = std::make_unique<Transfer>();
        transfer->shared = shared_;
        transfer->id = id;
        transfer->secure = hasScheme(url, "https://");
        transfer->startedMs = emscripten_get_now();
        if (!transfer->secure && !hasScheme(url, "http://")) {
            settle(*transfer, httpFailure("not an http or https address"));
            return;
        }
        // The browser throws on an address it cannot parse: ask it first.
        if (tessary_web_valid_url(url.c_str()) == 0) {
            settle(*transfer, httpFailure("not a valid address"));
            return;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
        attr.timeoutMSecs = static_cast<unsigned long>(kTimeoutMs);
        attr.onsuccess = onSuccess;
        attr.onerror = onError;
        attr.onprogress = onProgress;
        attr.userData = transfer.get();
        // From here on the callbacks own the transfer.
        Transfer* pending = transfer.release();
        if (emscripten_fetch(&attr, url.c_str()) == nullptr) {
            std::unique_ptr<Transfer> back(pending);
            settle(*back, httpFailure("the browser could not start the request"));
        }
    }

    void deliver() override {
        HttpCompletions::Finished ready;
        ready.swap(shared_->finished);
        completions_.deliver(ready);
    }

    bool pending() const override { return shared_->inFlight > 0; }

    // A page cannot block: answers arrive through the browser's event loop, between frames.
    void waitForAny(int) override {}

  private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    HttpCompletions completions_;
};

}  // namespace

std::unique_ptr<HttpClient> makeWebHttpClient(Trace& trace) {
    return std::make_unique<WebHttpClient>(trace);
}

}  // namespace tessary::platform::web
