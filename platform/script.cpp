#include "platform/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>
#include <map>
#include <optional>
#include <sstream>

#include "platform/dump.h"
#include "platform/storage.h"

namespace tessary::platform {

double ScriptCommand::number(std::size_t i) const {
    return i < numbers.size() ? numbers[i] : 0;
}

namespace {

// What an argument must be. Coordinates may be any finite number; times are bounded so that a
// script cannot stall a run for ever; a button number is a small whole number.
enum class Arg { Coordinate, Time, Button, Word };

// Verbs and the arguments each takes.
const std::map<std::string, std::vector<Arg>, std::less<>>& grammar() {
    using A = Arg;
    static const std::map<std::string, std::vector<Arg>, std::less<>> kGrammar{
        {"wait", {A::Time}},
        {"tap", {A::Coordinate, A::Coordinate}},
        {"tap-id", {A::Word}},
        {"press", {A::Coordinate, A::Coordinate}},
        {"move", {A::Coordinate, A::Coordinate}},
        {"release", {A::Coordinate, A::Coordinate}},
        {"cancel", {}},
        {"drag", {A::Coordinate, A::Coordinate, A::Coordinate, A::Coordinate, A::Time}},
        {"alert", {A::Button}},
        {"alert-close", {}},
        {"key", {A::Word}},
        {"suspend", {}},
        {"resume", {}},
        {"exit", {}},
        {"screenshot", {A::Word}},
        {"dump", {A::Word}},
    };
    return kGrammar;
}

// A finite decimal number, the whole word. from_chars always reads '.' as the decimal point,
// whatever the C or C++ locale says.
std::optional<double> readNumber(std::string_view s) {
    double v = 0;
#if defined(__cpp_lib_to_chars)
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
#else
    // A standard library without from_chars for floating point (the browser build's): a stream
    // in the classic locale, held to the same shape: decimal digits only (no hexadecimal, no
    // "inf"), no leading '+', the whole word.
    if (s.empty() || s.front() == '+' || s.find_first_not_of("0123456789.eE+-") != s.npos)
        return std::nullopt;
    std::istringstream in{std::string(s)};
    in.imbue(std::locale::classic());
    in >> v;
    if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(v))
        return std::nullopt;
#endif
    return v;
}

// The blanks between words, as the "C" locale has them, so that no locale changes the split.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

Result<std::vector<ScriptCommand>> parseScript(std::string_view text, const std::string& source) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (const auto hash = raw.find('#'); hash != std::string_view::npos)
            raw = raw.substr(0, hash);
        std::vector<std::string> words = splitWords(raw);
        if (words.empty()) continue;

        ScriptCommand command;
        command.line = lineNumber;
        command.verb = std::move(words.front());
        command.args.assign(std::make_move_iterator(words.begin() + 1),
                            std::make_move_iterator(words.end()));
        const auto fail = [&](const std::string& why) {
            return Status::error(source + ":" + std::to_string(lineNumber) + ": " + why);
        };
        auto rule = grammar().find(command.verb);
        if (rule == grammar().end()) return fail("unknown command '" + command.verb + "'");
        const auto& expected = rule->second;
        if (command.args.size() != expected.size())
            return fail("'" + command.verb + "' takes " + std::to_string(expected.size()) +
                        " argument" + (expected.size() == 1 ? "" : "s") + ", not " +
                        std::to_string(command.args.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string& arg = command.args[i];
            if (expected[i] == Arg::Word) {
                command.numbers.push_back(0);
                continue;
            }
            const std::optional<double> value = readNumber(arg);
            if (!value) return fail("'" + arg + "' is not a number");
            if (expected[i] == Arg::Time) {
                if (*value < 0) return fail("a time cannot be negative");
                if (*value > kMaxScriptTimeMs)
                    return fail("a time cannot be longer than a day (" +
                                std::to_string(static_cast<long>(kMaxScriptTimeMs)) + " ms), not " +
                                arg);
            } else if (expected[i] == Arg::Button) {
                if (*value != std::floor(*value) || *value < 1 || *value > kMaxAlertButton)
                    return fail("'" + arg + "' is not a button number (1 to " +
                                std::to_string(kMaxAlertButton) + ")");
            }
            command.numbers.push_back(*value);
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

Status runCommand(const ScriptCommand& c, Runtime& runtime, Driver& driver,
                  const std::string& source) {
    const auto fail = [&](const std::string& why) {
        return Status::error(source + ":" + std::to_string(c.line) + ": " + why);
    };
    const auto point = [&](std::size_t i) { return Point{c.number(i), c.number(i + 1)}; };
    if (c.verb == "wait") {
        driver.advance(c.number(0));
    } else if (c.verb == "tap") {
        runtime.touch(TouchPhase::Began, point(0));
        runtime.touch(TouchPhase::Ended, point(0));
    } else if (c.verb == "tap-id") {
        DisplayObject* target = findByName(runtime, c.args[0]);
        if (target == nullptr) return fail("no visible object named '" + c.args[0] + "'");
        const Bounds b = target->contentBounds();
        const Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        runtime.touch(TouchPhase::Began, centre);
        runtime.touch(TouchPhase::Ended, centre);
    } else if (c.verb == "press") {
        runtime.touch(TouchPhase::Began, point(0));
    } else if (c.verb == "move") {
        runtime.touch(TouchPhase::Moved, point(0));
    } else if (c.verb == "release") {
        runtime.touch(TouchPhase::Ended, point(0));
    } else if (c.verb == "cancel") {
        runtime.touch(TouchPhase::Cancelled, {});
    } else if (c.verb == "drag") {
        const Point from = point(0), to = point(2);
        const double ms = c.number(4);
        runtime.touch(TouchPhase::Began, from);
        const int steps = std::max(1, static_cast<int>(std::ceil(ms / kScriptFrameMs)));
        for (int i = 1; i <= steps; ++i) {
            driver.advance(ms / steps);
            const double f = static_cast<double>(i) / steps;
            runtime.touch(TouchPhase::Moved,
                          {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        runtime.touch(TouchPhase::Ended, to);
    } else if (c.verb == "alert") {
        if (!runtime.alerts().isOpen()) return fail("no alert is open");
        if (!runtime.alerts().press(static_cast<int>(c.number(0))))
            return fail("the open alert has no button " + c.args[0]);
        runtime.settle();
    } else if (c.verb == "alert-close") {
        if (!runtime.alerts().closeWithoutButton()) return fail("no alert is open");
        runtime.settle();
    } else if (c.verb == "key") {
        const std::string name = canonicalKeyName(c.args[0]);
        runtime.deliverKey({name, true});
        runtime.deliverKey({name, false});
    } else if (c.verb == "suspend") {
        runtime.deliverAppEvent(AppEvent::Suspend);
    } else if (c.verb == "resume") {
        runtime.deliverAppEvent(AppEvent::Resume);
    } else if (c.verb == "exit") {
        // The system ends the game: the run stops here and delivers the exit event as it ends.
        runtime.requestExit();
    } else if (c.verb == "screenshot") {
        if (Status s = driver.screenshot(c.args[0]); !s)
            return fail("screenshot failed: " + s.message());
    } else if (c.verb == "dump") {
        std::ofstream out(c.args[0], std::ios::binary);
        out << dumpState(runtime).dump(1, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
        // Closed before the check: the last bytes reach the file only then.
        out.close();
        if (!out) return fail("cannot write " + c.args[0]);
    }
    runtime.dirty = true;
    return Status::ok();
}

Status runScript(const std::vector<ScriptCommand>& script, Runtime& runtime, Driver& driver,
                 const std::string& source) {
    for (const ScriptCommand& command : script) {
        if (runtime.exitRequested() || driver.ended()) break;
        if (Status s = runCommand(command, runtime, driver, source); !s) {
            std::cerr << "tessary: " << s.message() << '\n';
            runtime.trace().write("fatal", {{"message", s.message()}});
            return s;
        }
    }
    return Status::ok();
}

Result<std::vector<ScriptCommand>> loadScript(const std::string& file) {
    // A folder opens as a stream and reads as nothing: it would pass for an empty script. A
    // pipe is read like a file (a script may come from another program).
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return Status::error(file + ": is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::error(file + ": cannot be read");
    // A device or a pipe without end is cut off at the limit, not read until memory runs out.
    auto text = readBounded(in, file, kMaxScriptBytes);
    if (!text) return text.error();
    return parseScript(*text, file);
}

}  // namespace tessary::platform
