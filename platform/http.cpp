/*
 * Helpers for HTTP back-ends and the bookkeeping of their requests. begin files a completion under
 * a fresh number, and deliver later uses that number to find it, remove it and run it.
 */
#include "platform/http.h"

#include "platform/trace.h"

namespace tessary::platform {

bool hasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c =
            url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
        if (c != scheme[i]) return false;
    }
    return true;
}

HttpResponse httpFailure(std::string why, long status) {
    HttpResponse response;
    response.isError = true;
    response.status = status;
    response.error = std::move(why);
    return response;
}

std::uint64_t HttpCompletions::begin(const std::string& url, HttpClient::Completion done) {
    trace_.write("http-get", {{"url", url}});
    const std::uint64_t id = nextId_++;
    callbacks_.emplace(id, std::move(done));
    return id;
}

void HttpCompletions::deliver(const Finished& finished) {
    for (const auto& [id, response] : finished) {
        trace_.write("http-done", {{"error", response.isError}});
        if (response.isError) trace_.log("http: request failed: " + response.error);
        const auto it = callbacks_.find(id);
        // A number with no filed completion is traced like the others and then passed over.
        if (it == callbacks_.end()) continue;
        // Out of the table first: the completion may start another request.
        HttpClient::Completion done = std::move(it->second);
        callbacks_.erase(it);
        if (done) done(response);
    }
}

}  // namespace tessary::platform
