#include "platform/curl/curl_http.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "platform/trace.h"

namespace tessary::platform {

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

struct EasyCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient(Trace& trace, std::function<void()> wake, long timeoutMs)
        : trace_(trace), wake_(std::move(wake)), timeoutMs_(timeoutMs) {}

    ~CurlHttpClient() override {
        stopping_ = true;
        workers_.clear();  // joins; the transfer callbacks abort on `stopping_`
    }

    void get(const std::string& url, Completion done) override {
        trace_.write("http-get", {{"url", url}});
        const std::uint64_t id = nextId_++;
        {
            std::lock_guard lock(mutex_);
            ++inFlight_;
        }
        callbacks_.push_back({id, std::move(done)});
        workers_.emplace_back([this, id, url] { finish(id, fetch(url)); });
    }

    void deliver() override {
        std::deque<std::pair<std::uint64_t, HttpResponse>> ready;
        {
            std::lock_guard lock(mutex_);
            ready.swap(finished_);
        }
        for (auto& [id, response] : ready) {
            trace_.write("http-done", {{"error", response.isError}});
            for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
                if (it->first != id) continue;
                Completion done = std::move(it->second);
                callbacks_.erase(it);
                if (done) done(response);
                break;
            }
        }
    }

    bool pending() const override {
        std::lock_guard lock(mutex_);
        return inFlight_ > 0;
    }

    void waitForAny(int timeoutMs) override {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return !finished_.empty() || inFlight_ == 0; });
    }

  private:
    struct Transfer {
        std::string body;
        bool tooLarge = false;
        const std::atomic<bool>* stopping = nullptr;
    };

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (transfer->body.size() + bytes > kMaxBody) {
            transfer->tooLarge = true;
            return 0;  // aborts the transfer
        }
        transfer->body.append(data, bytes);
        return bytes;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
    }

    HttpResponse fetch(const std::string& url) const {
        HttpResponse response;
        std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
        if (!curl) {
            response.isError = true;
            response.error = "cannot start a transfer";
            return response;
        }
        Transfer transfer;
        transfer.stopping = &stopping_;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs_);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, timeoutMs_);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody));
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CurlHttpClient::onData);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &CurlHttpClient::onProgress);
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "tessary");
        const CURLcode rc = curl_easy_perform(curl.get());
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
        if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            response.isError = true;
            response.error = "the answer is larger than 1 MiB";
        } else if (rc != CURLE_OK) {
            response.isError = true;
            response.error = curl_easy_strerror(rc);
        } else if (response.status < 200 || response.status > 299) {
            response.isError = true;
            response.error = "HTTP status " + std::to_string(response.status);
        } else {
            response.body = std::move(transfer.body);
        }
        return response;
    }

    void finish(std::uint64_t id, HttpResponse response) {
        {
            std::lock_guard lock(mutex_);
            finished_.emplace_back(id, std::move(response));
            --inFlight_;
        }
        changed_.notify_all();
        if (wake_) wake_();
    }

    static inline CurlGlobal global_;
    Trace& trace_;
    std::function<void()> wake_;
    long timeoutMs_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int inFlight_ = 0;
    std::deque<std::pair<std::uint64_t, HttpResponse>> finished_;
    std::list<std::pair<std::uint64_t, Completion>> callbacks_;
    std::uint64_t nextId_ = 1;
    std::list<std::jthread> workers_;  // last member: joined first on destruction
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(Trace& trace, std::function<void()> wake,
                                               long timeoutMs) {
    return std::make_unique<CurlHttpClient>(trace, std::move(wake), timeoutMs);
}

}  // namespace tessary::platform
