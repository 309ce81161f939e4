/*
 * Parses a runner script into commands that are ready to run. parseScript takes the text line by
 * line, cuts comments, splits the rest into words, looks the verb up in the grammar table and
 * checks each argument against the kind listed there. The first bad line ends the parse with an
 * error and no commands are returned, so a script with a mistake near its end runs none of its
 * earlier lines.
 */
#include "platform/headless/script.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>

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
    // Built once, on the first call. The position of a kind is also the index runCommand passes to
    // number(), so drag's time must stay fifth. A verb added here without a branch in runCommand
    // would parse and then do nothing.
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
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // The end check refuses trailing characters, as in "12px". from_chars accepts "inf" and "nan",
    // so finiteness needs its own test; a value too large for a double comes back through ec.
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The blanks between words, as the "C" locale has them, so that no locale changes the split.
bool isBlank(char c) {
    // Counting '\r' as a blank lets files with CRLF line ends parse. '\n' is not needed, since
    // parseScript has already split on it.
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
        // After trailing blanks i equals start at the end of the line, and no empty word is added.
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
        // A last line without a newline ends at the text's end; pos then becomes size + 1, which
        // stops the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // There is no quoting: a '#' starts a comment even inside a word, so "dump a#b" writes to
        // a file named "a".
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
                // A placeholder that keeps numbers and args the same length, so one index serves
                // both.
                command.numbers.push_back(0);
                continue;
            }
            const std::optional<double> value = readNumber(arg);
            if (!value) return fail("'" + arg + "' is not a number");
            if (expected[i] == Arg::Time) {
                if (*value < 0) return fail("a time cannot be negative");
                // The limit itself is allowed: 86400000 passes and 86400001 does not.
                if (*value > kMaxScriptTimeMs)
                    return fail("a time cannot be longer than a day (" +
                                std::to_string(static_cast<long>(kMaxScriptTimeMs)) + " ms), not " +
                                arg);
            } else if (expected[i] == Arg::Button) {
                // Only whole values from 1 to kMaxAlertButton pass, so runCommand's cast to int
                // loses nothing: "2" and "2.0" are accepted, "2.5" and "0" are not.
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

}  // namespace tessary::platform
