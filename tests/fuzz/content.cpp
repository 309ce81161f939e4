// The level and theme readers on arbitrary text, and the content check on what they read: no
// crash, words without blanks, and a record written out again one puzzle a line reads back the
// same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code/content.h"
#include "tests/fuzz/check.h"

namespace {

using tessary::LevelRecord;
using tessary::Puzzle;
using tessary::ThemeRecord;

// The byte-order mark first, so that a first word that starts with one keeps it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string write(const std::vector<Puzzle>& puzzles) {
    std::string text;
    for (const Puzzle& puzzle : puzzles) {
        for (std::size_t w = 0; w < puzzle.size(); ++w)
            text += (w == 0 ? "" : " ") + puzzle[w];
        text += '\n';
    }
    return text;
}

void checkWords(const std::vector<Puzzle>& puzzles) {
    for (const Puzzle& puzzle : puzzles) {
        FUZZ_CHECK(!puzzle.empty() && puzzle.front().front() != '#');
        for (const std::string& word : puzzle)
            FUZZ_CHECK(!word.empty() && word.find_first_of(" \t\r\n") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const LevelRecord level = tessary::parseLevel(text);
    checkWords(level);
    FUZZ_CHECK(tessary::parseLevel(std::string(kByteOrderMark) + write(level)) == level);

    const ThemeRecord theme = tessary::parseTheme(text);
    checkWords(theme.levels);
    if (theme.name) FUZZ_CHECK(!theme.name->empty());
    const ThemeRecord again =
        tessary::parseTheme(std::string(kByteOrderMark) + "name: " + theme.name.value_or("") +
                            "\n" + write(theme.levels));
    FUZZ_CHECK(again.name == theme.name && again.levels == theme.levels);

    // The check stops at the first fault. One record of each kind first; when that record
    // passes as level 1 (the check then stops at the missing level 2), the full set of copies,
    // so that the themes are checked too.
    const tessary::platform::Status one = tessary::validateContent({level}, {theme});
    if (!one.isOk() && one.message().rfind("Level 2,", 0) == 0)
        (void)tessary::validateContent(std::vector<LevelRecord>(tessary::kLevelCount, level),
                                       std::vector<ThemeRecord>(tessary::kThemeCount, theme));
    return 0;
}
