/*
 * Turns the text files of a content folder into puzzle records and checks that the records are
 * complete enough to play. Reading and judging are separate passes: loadContent puts an empty
 * record where a file cannot be read and carries on, and validateContent later stops at the first
 * fault in play order. Both parsers take their lines from contentLines and cut them with
 * splitWords, checking neither word counts nor lengths. The position of a record or puzzle in its
 * vector is its number less one, so each step keeps the place of an incomplete entry.
 */
#include "code/content.h"

#include <cstdio>

#include "platform/storage.h"

namespace tessary {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNamePrefix = "name:";

// The carriage return counts as blank, so trimming also strips what a CRLF line end leaves after
// the split at the newline.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The lines that carry something: without the byte-order mark, line ends and surrounding blanks,
// with blank lines and comments left out.
std::vector<std::string_view> contentLines(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    // These views point into the caller's text, which must outlive them; the parsers copy the
    // words into strings before they return.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // A last line without a newline takes all that remains, which ends the loop; otherwise the
        // newline goes too.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only a leading '#' marks a comment; further along the line it is part of a word.
        if (line.empty() || line.front() == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

// Runs of blanks count as one separator, so no word is ever empty: "oak  elm" gives "oak" from 0
// to 3, then "elm" from 5 to 8.
Puzzle splitWords(std::string_view line) {
    Puzzle words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        std::size_t j = i;
        while (j < line.size() && !isBlank(line[j]))
            ++j;
        if (j > i) words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Two is the least width, not the most: 3 gives "03" and 40 gives "40", but 100 would give "100".
std::string twoDigits(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

// The five presence checks, then the length of the answer; `what` is "Level 3" or "Theme 2".
std::optional<std::string> checkPuzzle(const std::string& what, int number, const Puzzle* puzzle) {
    bool complete = puzzle != nullptr && puzzle->size() >= kWordsPerPuzzle;
    // Testing `complete` first keeps a null or short puzzle from being indexed. Words after the
    // fifth are not looked at.
    for (std::size_t w = 0; complete && w < kWordsPerPuzzle; ++w)
        complete = !(*puzzle)[w].empty();
    if (!complete) return what + ", puzzle " + std::to_string(number) + " is missing a word.";
    // Counted in bytes: for answers of a to z that is the number of letters.
    if (puzzle->front().size() > kMaxAnswerLength)
        return what + ", puzzle " + std::to_string(number) + " answer is > 11 letters.";
    return std::nullopt;
}

std::optional<std::string> checkPuzzles(const std::string& what, const std::vector<Puzzle>& puzzles,
                                        int count) {
    // The loop runs to the required count, not to the vector's size, so a record with 38 of 40
    // puzzles is reported as puzzle 39 missing a word.
    for (int p = 1; p <= count; ++p) {
        const Puzzle* puzzle = p <= static_cast<int>(puzzles.size())
                                   ? &puzzles[static_cast<std::size_t>(p - 1)]
                                   : nullptr;
        if (auto fault = checkPuzzle(what, p, puzzle)) return fault;
    }
    return std::nullopt;
}

}  // namespace

LevelRecord parseLevel(std::string_view text) {
    LevelRecord level;
    for (std::string_view line : contentLines(text))
        level.push_back(splitWords(line));
    return level;
}

ThemeRecord parseTheme(std::string_view text) {
    ThemeRecord theme;
    const std::vector<std::string_view> lines = contentLines(text);
    std::size_t first = 0;
    if (!lines.empty() && lines.front().substr(0, kNamePrefix.size()) == kNamePrefix) {
        const std::string_view name = trim(lines.front().substr(kNamePrefix.size()));
        if (!name.empty()) theme.name = std::string(name);
        // The line is skipped even when it names nothing; read as a puzzle, it would move every
        // later puzzle up by one number.
        first = 1;
    }
    for (std::size_t i = first; i < lines.size(); ++i)
        theme.levels.push_back(splitWords(lines[i]));
    return theme;
}

std::string levelFileName(int level) {
    return "level" + twoDigits(level) + ".txt";
}

std::string themeFileName(int theme) {
    return "themes" + twoDigits(theme) + ".txt";
}

std::filesystem::path contentDirectory(const std::filesystem::path& assetRoot,
                                       const std::optional<std::string>& contentDir) {
    if (contentDir) return *contentDir;
    return assetRoot / "levels";
}

LoadedContent loadContent(platform::FileSystem& files, const std::filesystem::path& dir) {
    LoadedContent content;
    content.levels.reserve(kLevelCount);
    content.themes.reserve(kThemeCount);
    for (int l = 1; l <= kLevelCount; ++l) {
        const std::filesystem::path path = dir / levelFileName(l);
        const auto text = files.readFile(path, platform::kMaxContentBytes);
        if (!text) content.unreadableFiles.push_back(path);
        // Pushed even for an unreadable file, so that level l stays at element l - 1.
        content.levels.push_back(text ? parseLevel(*text) : LevelRecord{});
    }
    for (int t = 1; t <= kThemeCount; ++t) {
        const std::filesystem::path path = dir / themeFileName(t);
        const auto text = files.readFile(path, platform::kMaxContentBytes);
        if (!text) content.unreadableFiles.push_back(path);
        content.themes.push_back(text ? parseTheme(*text) : ThemeRecord{});
    }
    return content;
}

platform::Status validateContent(const std::vector<LevelRecord>& levels,
                                 const std::vector<ThemeRecord>& themes) {
    // Named empty records let the conditionals below yield a reference in either case; a temporary
    // there would make them copy the whole record.
    static const LevelRecord kNoLevel;
    static const ThemeRecord kNoTheme;
    for (int l = 1; l <= kLevelCount; ++l) {
        const LevelRecord& level = l <= static_cast<int>(levels.size())
                                       ? levels[static_cast<std::size_t>(l - 1)]
                                       : kNoLevel;
        if (auto fault = checkPuzzles("Level " + std::to_string(l), level, kPuzzlesPerLevel))
            return platform::Status::error(*fault);
    }
    for (int t = 1; t <= kThemeCount; ++t) {
        const ThemeRecord& theme = t <= static_cast<int>(themes.size())
                                       ? themes[static_cast<std::size_t>(t - 1)]
                                       : kNoTheme;
        const std::string what = "Theme " + std::to_string(t);
        // Tested before the puzzles, so a theme whose file could not be read is reported as
        // lacking its name, while such a level is reported at puzzle 1.
        if (!theme.name) return platform::Status::error(what + ", missing name.");
        if (auto fault = checkPuzzles(what, theme.levels, kPuzzlesPerTheme))
            return platform::Status::error(*fault);
    }
    return platform::Status::ok();
}

}  // namespace tessary
