#include "platform/curl/curl_http.h"

#include "platform/curl/curl_library.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/trace.h"

namespace tessary::platform {

namespace {

// The first libcurl that takes the protocol lists as text (CURLOPT_PROTOCOLS_STR and
// CURLOPT_REDIR_PROTOCOLS_STR); without them a redirect could not be kept on https.
constexpr unsigned kProtocolOptionsVersion = 0x075500;  // 7.85.0
constexpr long kMaxRedirects = 5;
// How long the worker sleeps at most between looks at its transfers; a new request or the
// client's end wakes it at once.
constexpr int kPollMs = 1000;

// libcurl's count of curl_global_init calls is only safe to change from one thread at a time
// unless libcurl says otherwise; every client's worker calls it.
std::mutex& globalInitMutex() {
    static std::mutex mutex;
    return mutex;
}

struct EasyCleanup {
    const CurlLibrary* curl = nullptr;
    void operator()(CURL* c) const { curl->easy_cleanup(c); }
};
struct MultiCleanup {
    const CurlLibrary* curl = nullptr;
    void operator()(CURLM* m) const { curl->multi_cleanup(m); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;

// Sets options one after another and remembers the first that libcurl refused.
class OptionSetter {
  public:
    OptionSetter(const CurlLibrary& curl, CURL* handle) : curl_(curl), handle_(handle) {}

    template <typename T>
    void set(CURLoption option, T value, const char* name) {
        if (result_ != CURLE_OK) return;
        result_ = curl_.easy_setopt(handle_, option, value);
        if (result_ != CURLE_OK) failed_ = name;
    }
    bool ok() const { return result_ == CURLE_OK; }
    std::string problem() const {
        return std::string("libcurl refused the option ") + failed_ + ": " +
               curl_.easy_strerror(result_);
    }

  private:
    const CurlLibrary& curl_;
    CURL* handle_;
    CURLcode result_ = CURLE_OK;
    const char* failed_ = "";
};

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient(Trace& trace, std::function<void()> wake, CurlHttpSettings settings)
        : trace_(trace), wake_(std::move(wake)), settings_(std::move(settings)) {}

    ~CurlHttpClient() override {
        stopping_ = true;
        wakeWorker();
        if (worker_.joinable()) worker_.join();
    }

    void get(const std::string& url, Completion done) override {
        const std::uint64_t id = completions_.begin(url, std::move(done));
        if (!hasScheme(url, "http://") && !hasScheme(url, "https://")) {
            failNow(id, "not an http or https address");
            return;
        }
        start();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({id, url});
            ++inFlight_;
        }
        wakeWorker();
    }

    void deliver() override {
        HttpCompletions::Finished ready;
        std::string problem;
        {
            std::lock_guard lock(mutex_);
            ready.swap(finished_);
            if (!problemLogged_) problem = workerProblem_;
        }
        if (!problem.empty()) {
            problemLogged_ = true;
            trace_.log("http: no requests will be made in this run: " + problem);
        }
        completions_.deliver(ready);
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
    struct Job {
        std::uint64_t id;
        std::string url;
    };
    // One transfer under way, owned by the worker.
    struct Transfer {
        std::uint64_t id = 0;
        EasyHandle handle;
        std::string body;
        bool tooLarge = false;
        bool secure = false;  // asked for over https
        const std::atomic<bool>* stopping = nullptr;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    // Starts the worker on the first request; it opens libcurl and sets it up off the main
    // thread (that costs milliseconds the first frame should not wait for).
    void start() {
        if (started_) return;
        started_ = true;
        worker_ = std::thread([this] { work(); });
    }

    // Opens libcurl, checks it and sets it up, on the worker; the reason when it cannot be used.
    std::string openLibcurl() {
        auto loaded = loadCurlLibrary(settings_.library);
        if (!loaded) return loaded.error().message();
        curl_ = *loaded;
        const curl_version_info_data* info = curl_.version_info(CURLVERSION_NOW);
#if LIBCURL_VERSION_NUM < 0x075500
        (void)info;
        return "built against a libcurl older than 7.85";
#else
        if (info == nullptr || info->version_num < kProtocolOptionsVersion)
            return std::string("libcurl ") + (info ? info->version : "of unknown age") +
                   " is older than 7.85 and cannot keep redirects on https";
        std::lock_guard lock(globalInitMutex());
        const CURLcode rc = curl_.global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) return std::string("libcurl cannot start: ") + curl_.easy_strerror(rc);
        initialized_ = true;
        return {};
#endif
    }

    // Makes the worker look at its queue and at `stopping_` now rather than after its poll.
    void wakeWorker() {
        std::lock_guard lock(mutex_);
        if (multi_ != nullptr) curl_.multi_wakeup(multi_);
        idle_.notify_all();
    }

    // A request that never reached the worker; it completes on the next deliver().
    void failNow(std::uint64_t id, std::string why) {
        HttpResponse response = httpFailure(std::move(why));
        {
            // The loop is woken before the answer can be seen, so that no answer is delivered
            // ahead of its wake-up.
            std::lock_guard lock(mutex_);
            finished_.emplace_back(id, std::move(response));
            if (wake_) wake_();
        }
        changed_.notify_all();
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (bytes > kMaxBody - transfer->body.size()) {
            transfer->tooLarge = true;
            return 0;  // aborts the transfer
        }
        transfer->body.append(data, bytes);
        return bytes;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
    }

    // Prepares a transfer; an error says which option libcurl refused.
    std::string configure(Transfer& transfer, const std::string& url) const {
        CURL* h = transfer.handle.get();
        OptionSetter o(curl_, h);
        o.set(CURLOPT_ERRORBUFFER, transfer.errorText, "ERRORBUFFER");
        o.set(CURLOPT_URL, url.c_str(), "URL");
        o.set(CURLOPT_PROTOCOLS_STR, "http,https", "PROTOCOLS_STR");
        // Once on https, a redirect may not leave it.
        o.set(CURLOPT_REDIR_PROTOCOLS_STR, transfer.secure ? "https" : "http,https",
              "REDIR_PROTOCOLS_STR");
        o.set(CURLOPT_FOLLOWLOCATION, 1L, "FOLLOWLOCATION");
        o.set(CURLOPT_MAXREDIRS, kMaxRedirects, "MAXREDIRS");
        o.set(CURLOPT_TIMEOUT_MS, settings_.timeoutMs, "TIMEOUT_MS");
        o.set(CURLOPT_CONNECTTIMEOUT_MS, settings_.timeoutMs, "CONNECTTIMEOUT_MS");
        // No signals from a worker thread (name resolution would otherwise time out by alarm).
        o.set(CURLOPT_NOSIGNAL, 1L, "NOSIGNAL");
        o.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody), "MAXFILESIZE_LARGE");
        o.set(CURLOPT_WRITEFUNCTION, &CurlHttpClient::onData, "WRITEFUNCTION");
        o.set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer), "WRITEDATA");
        o.set(CURLOPT_XFERINFOFUNCTION, &CurlHttpClient::onProgress, "XFERINFOFUNCTION");
        o.set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer), "XFERINFODATA");
        o.set(CURLOPT_NOPROGRESS, 0L, "NOPROGRESS");
        o.set(CURLOPT_USERAGENT, "tessary", "USERAGENT");
        if (!settings_.caFile.empty()) o.set(CURLOPT_CAINFO, settings_.caFile.c_str(), "CAINFO");
        return o.ok() ? std::string() : o.problem();
    }

    HttpResponse outcome(Transfer& transfer, CURLcode rc) const {
        HttpResponse response;
        if (curl_.easy_getinfo(transfer.handle.get(), CURLINFO_RESPONSE_CODE, &response.status) !=
            CURLE_OK)
            response.status = 0;
        response.isError = true;
        if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            response.error = "the answer is larger than 1 MiB";
        } else if (rc == CURLE_UNSUPPORTED_PROTOCOL && transfer.secure) {
            response.error = "refused a redirect away from https";
        } else if (rc != CURLE_OK) {
            response.error = curl_.easy_strerror(rc);
        } else if (response.status < 200 || response.status > 299) {
            response.error = "HTTP status " + std::to_string(response.status);
        } else {
            response.isError = false;
            response.body = std::move(transfer.body);
        }
        return response;
    }

    // The worker: opens libcurl and sets it up, then takes new requests, drives every transfer
    // and reports the finished ones until the client goes.
    void work() {
        std::string problem = openLibcurl();
        MultiHandle owned(nullptr, MultiCleanup{&curl_});
        if (problem.empty()) {
            owned.reset(curl_.multi_init());
            if (!owned) problem = "libcurl cannot start a transfer set";
        }
        // No trace from here: it belongs to the main thread, which logs the reason once and
        // each failure as it delivers it.
        if (!problem.empty()) {
            {
                std::lock_guard lock(mutex_);
                workerProblem_ = problem;
            }
            failEverything(problem);
        } else {
            drive(owned.get());
        }
        owned.reset();
        if (initialized_) {
            std::lock_guard lock(globalInitMutex());
            curl_.global_cleanup();
        }
    }

    // Without libcurl every request fails, as it comes, until the client goes.
    void failEverything(const std::string& problem) {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            idle_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            std::deque<Job> jobs;
            jobs.swap(jobs_);
            lock.unlock();
            for (const Job& job : jobs)
                finish(job.id, httpFailure(problem));
            lock.lock();
        }
    }

    void drive(CURLM* multi) {
        {
            std::lock_guard lock(mutex_);
            multi_ = multi;
        }
        std::list<Transfer> transfers;  // stable addresses: libcurl holds pointers into them
        while (!stopping_) {
            std::deque<Job> jobs;
            {
                std::lock_guard lock(mutex_);
                jobs.swap(jobs_);
            }
            for (Job& job : jobs) {
                Transfer& transfer = transfers.emplace_back();
                transfer.id = job.id;
                transfer.secure = hasScheme(job.url, "https://");
                transfer.stopping = &stopping_;
                transfer.handle = EasyHandle(curl_.easy_init(), EasyCleanup{&curl_});
                std::string problem = transfer.handle ? configure(transfer, job.url)
                                                      : std::string("cannot start a transfer");
                if (problem.empty()) {
                    if (const CURLMcode mc = curl_.multi_add_handle(multi, transfer.handle.get());
                        mc != CURLM_OK)
                        problem =
                            std::string("cannot start a transfer: ") + curl_.multi_strerror(mc);
                }
                if (!problem.empty()) {
                    transfers.pop_back();
                    finish(job.id, httpFailure(std::move(problem)));
                }
            }

            int running = 0;
            curl_.multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_.multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                for (auto it = transfers.begin(); it != transfers.end(); ++it) {
                    if (it->handle.get() != message->easy_handle) continue;
                    const CURLcode rc = message->data.result;
                    HttpResponse response = outcome(*it, rc);
                    curl_.multi_remove_handle(multi, it->handle.get());
                    const std::uint64_t id = it->id;
                    transfers.erase(it);
                    finish(id, std::move(response));
                    break;
                }
            }
            if (stopping_) break;
            curl_.multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
        {
            std::lock_guard lock(mutex_);
            multi_ = nullptr;
        }
        // The client is going: transfers under way are abandoned and nobody hears of them.
        for (Transfer& transfer : transfers)
            curl_.multi_remove_handle(multi, transfer.handle.get());
    }

    void finish(std::uint64_t id, HttpResponse response) {
        {
            std::lock_guard lock(mutex_);
            finished_.emplace_back(id, std::move(response));
            --inFlight_;
            if (wake_) wake_();
        }
        changed_.notify_all();
    }

    Trace& trace_;
    const std::function<void()> wake_;
    const CurlHttpSettings settings_;

    // Main thread only.
    bool started_ = false;
    bool problemLogged_ = false;
    HttpCompletions completions_{trace_};

    // Shared with the worker.
    std::atomic<bool> stopping_{false};
    // The worker's: written before it drives transfers, read by the main thread only through
    // multi_ (curl_.multi_wakeup, once multi_ is set under mutex_).
    CurlLibrary curl_;
    bool initialized_ = false;  // curl_global_init succeeded (worker only)
    mutable std::mutex mutex_;
    CURLM* multi_ = nullptr;     // the worker's, while it drives transfers (guarded by mutex_)
    std::string workerProblem_;  // why no request can be made, once the worker knows (mutex_)
    std::condition_variable changed_;  // a request finished
    std::condition_variable idle_;     // a request came, or the client is going
    std::deque<Job> jobs_;
    int inFlight_ = 0;
    HttpCompletions::Finished finished_;

    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(Trace& trace, std::function<void()> wake,
                                               CurlHttpSettings settings) {
    return std::make_unique<CurlHttpClient>(trace, std::move(wake), std::move(settings));
}

}  // namespace tessary::platform
