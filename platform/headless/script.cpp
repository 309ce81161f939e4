#include "platform/headless/script.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace tessary::platform {

double ScriptCommand::number(std::size_t i) const {
    return i < args.size() ? std::stod(args[i]) : 0;
}

namespace {

enum class Arg { Number, Word };

// Verbs and the arguments each takes.
const std::map<std::string, std::vector<Arg>, std::less<>>& grammar() {
    static const std::map<std::string, std::vector<Arg>, std::less<>> kGrammar{
        {"wait", {Arg::Number}},
        {"tap", {Arg::Number, Arg::Number}},
        {"tap-id", {Arg::Word}},
        {"press", {Arg::Number, Arg::Number}},
        {"move", {Arg::Number, Arg::Number}},
        {"release", {Arg::Number, Arg::Number}},
        {"cancel", {}},
        {"drag", {Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number}},
        {"alert", {Arg::Number}},
        {"alert-close", {}},
        {"key", {Arg::Word}},
        {"suspend", {}},
        {"resume", {}},
        {"exit", {}},
        {"screenshot", {Arg::Word}},
        {"dump", {Arg::Word}},
    };
    return kGrammar;
}

bool isNumber(const std::string& s) {
    double v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && ptr == end && std::isfinite(v);
}

}  // namespace

std::variant<std::vector<ScriptCommand>, Status> parseScript(std::string_view text,
                                                             const std::string& source) {
    std::vector<ScriptCommand> commands;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        ScriptCommand command;
        command.line = lineNumber;
        if (!(words >> command.verb)) continue;
        for (std::string w; words >> w;)
            command.args.push_back(w);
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
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i] == Arg::Number && !isNumber(command.args[i]))
                return fail("'" + command.args[i] + "' is not a number");
        if ((command.verb == "wait" || command.verb == "drag") &&
            command.number(expected.size() - 1) < 0)
            return fail("a time cannot be negative");
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace tessary::platform
