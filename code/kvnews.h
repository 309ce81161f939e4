#pragma once

#include <string>

namespace tessary {

class Settings;

namespace platform {
class Runtime;
}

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

    bool loaded = false;
    std::string id;
    std::string text;
    std::string url;
    std::string buttontext;
    bool showbutton = false;
    bool shown = false;

  private:
    platform::Runtime& runtime_;
    Settings& settings_;
};

}  // namespace tessary
