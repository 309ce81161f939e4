/*
 * Turns each event into one JSON line stamped from the clock, then sends it to the open file, the
 * in-memory copy or both.
 */
#include "platform/trace.h"

#include <cmath>
#include <iostream>

#include "platform/status.h"

namespace tessary::platform {

Trace::~Trace() = default;

bool Trace::open(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed open leaves any earlier file, and its recorded error, in place.
    if (f == nullptr) return false;
    file_.reset(f);
    path_ = path;
    writeError_.reset();
    return true;
}

void Trace::write(std::string_view ev, const Fields& fields) {
    if (!file_ && !keep_) return;
    Fields line = Fields::object();
    line["t"] = static_cast<std::int64_t>(std::llround(clock_.uptimeMs()));
    line["ev"] = ev;
    // A field named "t" or "ev" replaces the value set above.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line[it.key()] = it.value();
    // With the default handler, invalid UTF-8 would make dump() throw.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Flushing every line hands it to the system at once, so a later crash of the program does not
    // lose it.
    if (file_ && !writeError_ &&
        (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() ||
         std::fflush(file_.get()) != 0))
        writeError_ = systemError("write", path_).message();
    if (keep_) recent_ += text;
}

void Trace::log(const std::string& text) {
    if (console_) std::cerr << "tessary: " << text << '\n';
    write("log", {{"text", text}});
}

}  // namespace tessary::platform
