// The level and theme records: reading the files, and the start-up validation with its messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "code/content.h"
#include "platform/storage.h"
#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The count only multiplies the string as given: each line end must already be in `line`, and a
// count of 0 gives an empty text. One copy may span several lines of the file, as in the CRLF case
// of the validation test, and then puzzle P no longer stands on line P + 1.
std::string repeatLine(int count, const std::string& line) {
    std::string text;
    for (int p = 1; p <= count; ++p)
        text += line;
    return text;
}

// A well-formed level file of `count` puzzles; line 1 is a comment, puzzle P is on line P + 1.
std::string levelText(int count) {
    return "# a level\n" + repeatLine(count, "anvil forge hammer smith iron\n");
}

// A well-formed theme file: a comment, the name, then puzzle P on line P + 2.
std::string themeText(int count, const std::string& name = "Kitchen") {
    return "# a theme\nname: " + name + "\n" + repeatLine(count, "pie crust chart apple humble\n");
}

// Replaces line `n` (1-based, counting every line of the file) of `text`.
std::string replaceLine(const std::string& text, int n, const std::string& line) {
    // Works by copying the text line by line and swapping in the replacement when the counter
    // reaches `n`. The number of lines stays the same, so calls can be nested without shifting
    // each other's line numbers. An `n` past the last line changes nothing.
    std::string out;
    std::size_t start = 0;
    // The texts passed here end in a newline, so after the last line `start` equals text.size()
    // and the loop ends there, without adding an empty line.
    for (int i = 1; start < text.size(); ++i) {
        const std::size_t end = text.find('\n', start);
        // `end` points at the newline, which substr leaves out; the "\n" added here therefore
        // serves the copied and the replaced line alike, and `line` has to come without one.
        out += (i == n ? line : text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out;
}

// A content folder of its own, filled with a set that passes validation.
class ContentDir : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each TEST_F, so tests do not see each other's edits. The
    // work sits in fill() because the validation table has to repeat it between cases of a single
    // test.
    void SetUp() override { fill(); }

    // (Re)writes the folder with the passing set.
    void fill() {
        // Removing the whole folder clears what an earlier case left behind, including files it
        // added or deleted. remove_all takes the folder itself away too, so it must be created
        // again before the first write.
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        for (int l = 1; l <= kLevelCount; ++l)
            write(levelFileName(l), levelText(kPuzzlesPerLevel));
        for (int t = 1; t <= kThemeCount; ++t)
            write(themeFileName(t), themeText(kPuzzlesPerTheme, "Theme " + std::to_string(t)));
    }

    // Replaces the file if it exists. Binary mode keeps "\r\n" and the byte-order mark exactly as
    // the case spells them, and the temporary stream is closed at the end of the statement, so the
    // text is on disk before a following load().
    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    LoadedContent load() { return loadContent(files_, dir_.path()); }
    // Loads the folder afresh and folds the result into one string: "ok" for a passing set,
    // otherwise the message. That lets the table below expect a pass and a fault through the same
    // field.
    std::string validate() {
        LoadedContent content = load();
        const platform::Status status = validateContent(content.levels, content.themes);
        return status ? "ok" : status.message();
    }

    const testing::TempDir dir_{"tessary-content-"};
    platform::RealFileSystem files_;
};

// All variants must give the same record of exactly one puzzle, so a comment, a blank line or a
// line of blanks that slipped through as a puzzle would fail the comparison, as would a mark or a
// carriage return stuck to a word.
TEST(ParseLevel, AcceptsTheVariantsAnEditorMayProduce) {
    const Puzzle kPuzzle{"nest", "bird", "egg", "empty", "twig"};
    struct Case {
        const char* what;
        std::string text;
    };
    // A hex escape in a C++ string takes in every hex digit that follows it. Text placed right
    // after \xBF must therefore not begin with 0-9 or a-f, or be split into a literal of its own;
    // "nest" and "#" are fine.
    const Case cases[] = {
        {"plain", "nest bird egg empty twig\n"},
        {"no final line end", "nest bird egg empty twig"},
        {"CRLF line ends", "# c\r\n\r\nnest bird egg empty twig\r\n"},
        {"byte-order mark", "\xEF\xBB\xBFnest bird egg empty twig\n"},
        {"byte-order mark before a comment", "\xEF\xBB\xBF# level\nnest bird egg empty twig\n"},
        {"tabs and runs of blanks", "nest\tbird  egg \t empty   twig\t\n"},
        {"blanks around the line", "   nest bird egg empty twig   \n"},
        {"stray blank lines and comments",
         "\n\n# one\n   \n\t\nnest bird egg empty twig\n\n# two\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseLevel(c.text), LevelRecord{kPuzzle});
    }
}

// Parsing does not judge the number of words: the second line keeps its four and the third its
// six. A short puzzle has to survive this step for validation to be able to report its number.
TEST(ParseLevel, KeepsEveryWordAndEveryPuzzleInOrder) {
    const LevelRecord level = parseLevel("a b c d e\nf g h i\nj k l m n o\n");
    ASSERT_EQ(level.size(), 3u);
    EXPECT_EQ(level[0], (Puzzle{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(level[1], (Puzzle{"f", "g", "h", "i"}));
    EXPECT_EQ(level[2], (Puzzle{"j", "k", "l", "m", "n", "o"}));
}

// The name counts only on the first line that is neither blank nor a comment. After a puzzle, a
// name line is taken as one more puzzle, hence the count of 2 in that case; a name line with
// nothing after the colon gives no name, yet is not counted as a puzzle either.
TEST(ParseTheme, TakesTheNameOnlyFromTheFirstLine) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> name;
        std::size_t puzzles;
    };
    const Case cases[] = {
        {"name after comments", "# t\n\nname: Kitchen\npie crust chart apple humble\n", "Kitchen",
         1},
        {"name of several words", "name: Deep Space 9\n", "Deep Space 9", 0},
        {"CRLF and BOM", "\xEF\xBB\xBFname: Kitchen\r\npie crust chart apple humble\r\n", "Kitchen",
         1},
        {"blanks after the name", "name: Kitchen \t\n", "Kitchen", 0},
        {"no name line", "pie crust chart apple humble\n", std::nullopt, 1},
        {"name line after a puzzle", "pie crust chart apple humble\nname: Kitchen\n", std::nullopt,
         2},
        {"a name line that names nothing", "name:   \npie crust chart apple humble\n", std::nullopt,
         1},
        {"empty file", "", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ThemeRecord theme = parseTheme(c.text);
        EXPECT_EQ(theme.name, c.name);
        EXPECT_EQ(theme.levels.size(), c.puzzles);
    }
}

TEST(ContentFileNames, UseTwoDigits) {
    EXPECT_EQ(levelFileName(7), "level07.txt");
    EXPECT_EQ(levelFileName(40), "level40.txt");
    EXPECT_EQ(themeFileName(3), "themes03.txt");
    // Without an override the folder is "levels" under the first path. An override is taken whole,
    // with no "levels" added to it.
    EXPECT_EQ(contentDirectory("/opt/tessary", std::nullopt), fs::path("/opt/tessary/levels"));
    EXPECT_EQ(contentDirectory("/opt/tessary", std::string("/tmp/other")), fs::path("/tmp/other"));
}

TEST_F(ContentDir, AWholeSetLoadsInOrderAndPasses) {
    // The odd first word marks the file, so the checks below can tell that record 2 came from file
    // 2. One marked puzzle plus 39 ordinary ones keeps the count at 40, and the comment that
    // levelText puts between them must not count.
    write(levelFileName(2), "ant a b c d\n" + levelText(kPuzzlesPerLevel - 1));
    write(themeFileName(6), "name: Last One\nzebra a b c d\n" +
                                repeatLine(kPuzzlesPerTheme - 1, "pie crust chart apple humble\n"));
    const LoadedContent content = load();
    // These sizes are asserted, not just expected, because the lines below index into the vectors.
    // Index 1 is level 2 and index 5 is theme 6.
    ASSERT_EQ(content.levels.size(), 40u);
    ASSERT_EQ(content.themes.size(), 6u);
    EXPECT_TRUE(content.unreadableFiles.empty());
    EXPECT_EQ(content.levels[1][0][0], "ant");
    EXPECT_EQ(content.levels[1].size(), 40u);
    EXPECT_EQ(content.themes[0].name, "Theme 1");
    EXPECT_EQ(content.themes[5].name, "Last One");
    EXPECT_EQ(content.themes[5].levels[0][0], "zebra");
    EXPECT_EQ(content.themes[5].levels.size(), 50u);
    EXPECT_EQ(validate(), "ok");
}

// Each case edits the files of a passing set and expects validation's first fault.
TEST_F(ContentDir, ValidationStopsAtTheFirstFaultWithItsMessage) {
    const std::string level = levelText(kPuzzlesPerLevel);  // line 1 is a comment
    const std::string theme = themeText(kPuzzlesPerTheme);  // comment, name, then puzzles
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // an empty text removes the file
        const char* message;
    };
    const Case cases[] = {
        {"puzzle 17 lacks its fifth word",
         {{"level04.txt", replaceLine(level, 18, "anvil forge hammer smith")}},
         "Level 4, puzzle 17 is missing a word."},
        {"only 39 puzzles",
         {{"level12.txt", levelText(39)}},
         "Level 12, puzzle 40 is missing a word."},
        {"a missing file is an empty record",
         {{"level09.txt", ""}},
         "Level 9, puzzle 1 is missing a word."},
        {"a 12-letter level answer",
         {{"level01.txt", replaceLine(level, 3, "abcdefghijkl forge hammer smith iron")}},
         "Level 1, puzzle 2 answer is > 11 letters."},
        {"missing word reported before length in one puzzle",
         {{"level01.txt", replaceLine(level, 6, "abcdefghijkl forge hammer smith")}},
         "Level 1, puzzle 5 is missing a word."},
        {"earlier puzzle first",
         {{"level02.txt", replaceLine(replaceLine(level, 31, "anvil forge"), 21,
                                      "abcdefghijkl forge hammer smith iron")}},
         "Level 2, puzzle 20 answer is > 11 letters."},
        {"levels before themes",
         {{"themes01.txt", themeText(3)}, {"level40.txt", levelText(1)}},
         "Level 40, puzzle 2 is missing a word."},
        {"a 12-letter theme answer",
         {{"themes05.txt", replaceLine(theme, 12, "abcdefghijkl crust chart apple humble")}},
         "Theme 5, puzzle 10 answer is > 11 letters."},
        {"an 11-letter theme answer passes",
         {{"themes05.txt", replaceLine(theme, 12, "abcdefghijk crust chart apple humble")}},
         "ok"},
        {"a theme without a name, before its puzzles",
         {{"themes03.txt", replaceLine(replaceLine(theme, 2, "# no name"), 3, "pie")}},
         "Theme 3, missing name."},
        {"a theme's name line that names nothing",
         {{"themes02.txt", replaceLine(theme, 2, "name: ")}},
         "Theme 2, missing name."},
        {"a theme with 49 puzzles",
         {{"themes06.txt", themeText(49)}},
         "Theme 6, puzzle 50 is missing a word."},
        {"puzzles after the 40th and the 50th are never checked",
         {{"level07.txt", level + "x\nabcdefghijklmnop a b c d\n"},
          {"themes04.txt", theme + "y\n"}},
         "ok"},
        {"CRLF, BOM, tabs and stray blank lines are accepted",
         {{"level03.txt",
           "\xEF\xBB\xBF# level 3\r\n\r\n" +
               repeatLine(kPuzzlesPerLevel, "anvil\tforge  hammer smith\t iron \r\n\r\n   \r\n")}},
         "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the passing set, so the only faults validation can meet are those
        // the case itself puts in.
        fill();
        for (const auto& [file, text] : c.files) {
            if (text.empty())
                fs::remove(dir_ / file);
            else
                write(file, text);
        }
        EXPECT_EQ(validate(), c.message);
    }
}

TEST_F(ContentDir, AnUnreadableFileIsNamed) {
    fs::remove(dir_ / "level07.txt");
    fs::remove(dir_ / "themes02.txt");
    fs::create_directory(dir_ / "themes02.txt");  // exists, but cannot be read as a file
    const LoadedContent content = load();
    // A file that cannot be read still takes its place as an empty record. If it were left out,
    // the later levels would move up and be reported under the wrong numbers.
    ASSERT_EQ(content.levels.size(), 40u);
    EXPECT_TRUE(content.levels[6].empty());
    EXPECT_TRUE(content.themes[1].levels.empty());
    EXPECT_FALSE(content.themes[1].name.has_value());
    // The list holds full paths, levels before themes, and treats a missing file and a directory
    // of the same name alike.
    EXPECT_EQ(content.unreadableFiles,
              (std::vector<fs::path>{dir_ / "level07.txt", dir_ / "themes02.txt"}));
}

TEST(ValidateContent, ChecksTheFullCountEvenWhenRecordsAreNotGiven) {
    // An absent record is reported just like an empty one, so empty vectors fail at the very first
    // puzzle instead of passing for want of anything to check.
    EXPECT_EQ(validateContent({}, {}).message(), "Level 1, puzzle 1 is missing a word.");
    const std::vector<LevelRecord> levels(kLevelCount, parseLevel(levelText(kPuzzlesPerLevel)));
    EXPECT_EQ(validateContent(levels, {}).message(), "Theme 1, missing name.");
    // A word that is present but empty cannot come from a file; a record built in code is
    // checked the same way.
    std::vector<LevelRecord> withEmptyWord = levels;
    // Clears the fifth word of level 1, puzzle 1. The themes are absent here as well, but levels
    // are checked first, so the level message is the one that comes back.
    withEmptyWord[0][0][4].clear();
    EXPECT_EQ(validateContent(withEmptyWord, {}).message(), "Level 1, puzzle 1 is missing a word.");
}

}  // namespace
}  // namespace tessary
