#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/clock.h"

namespace tessary::platform {

// The record of every outside effect: JSON Lines, each with "t" (ms since launch) and "ev".
// Without a file it records nothing; console lines go to stderr either way.
class Trace {
  public:
    using Fields = nlohmann::ordered_json;

    explicit Trace(const Clock& clock) : clock_(clock) {}
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens (truncates) the trace file; false with errno set when it cannot be written.
    bool open(const std::string& path);
    // Why the file stopped taking lines (a full disk, say), once one could not be written; the
    // trace writes nothing more to it then. A run whose trace is incomplete must say so.
    const std::optional<std::string>& writeError() const { return writeError_; }
    void write(std::string_view ev, const Fields& fields = Fields::object());
    // A console line for people, also traced as "log".
    void log(const std::string& text);
    // Lines written so far (tests read them without a file).
    const std::string& recent() const { return recent_; }
    void keepInMemory(bool keep) { keep_ = keep; }
    // Echo log lines to stderr (on by default).
    void setConsole(bool on) { console_ = on; }

  private:
    const Clock& clock_;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    std::optional<std::string> writeError_;
    std::string recent_;
    bool keep_ = false;
    bool console_ = true;
};

}  // namespace tessary::platform
