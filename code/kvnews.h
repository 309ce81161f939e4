#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class Settings;

namespace platform {
class Runtime;
struct HttpResponse;
}  // namespace platform

// The news bulletin: a one-line message fetched from the maker's file host at start-up and shown
// by the main menu on a few successive runs.
class KvNews {
  public:
    KvNews(platform::Runtime& runtime, Settings& settings);
    KvNews(const KvNews&) = delete;
    KvNews& operator=(const KvNews&) = delete;

    // Starts the fetch of the target's bulletin file, once at start-up.
    void initialize();
    // Shows the bulletin when it is due; the main menu calls it after each build.
    void run();

    // The bulletin host, an http or https address; the build's own unless the runner gives one.
    void setHost(std::string host) { host_ = std::move(host); }
    // The target's bulletin file on the host; empty on `none`, which fetches nothing.
    std::string address() const;

    // The lines of a bulletin file: cut at every LF, a CR right before it going with it; the text
    // after the last LF is the last line, even when empty. A CR not followed by an LF stays.
    static std::vector<std::string> splitLines(std::string_view body);

    bool loaded = false;
    std::string id;
    std::string text;
    std::string url;
    std::string buttontext;
    bool showbutton = false;
    bool shown = false;

  private:
    void receive(const platform::HttpResponse& response);
    void answer(int button);

    platform::Runtime& runtime_;
    Settings& settings_;
    std::string host_;
    // The bulletin's alert is on screen (or waiting behind another dialog).
    bool alertOpen_ = false;
    // What the request's completion and the alert's callback hold instead of `this`.
    std::shared_ptr<KvNews*> self_;
};

}  // namespace tessary
