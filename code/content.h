#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tessary {

namespace platform {
class FileSystem;
}

// How much content the game is built around: every level has 40 puzzles, every theme 50.
inline constexpr int kLevelCount = 40;
inline constexpr int kThemeCount = 6;
inline constexpr int kPuzzlesPerLevel = 40;
inline constexpr int kPuzzlesPerTheme = 50;
// The letter pool holds 12 tiles, so an answer must leave room for at least one filler.
inline constexpr std::size_t kMaxAnswerLength = 11;
inline constexpr std::size_t kWordsPerPuzzle = 5;

// One puzzle: its words in order, the answer first, then the four clues.
using Puzzle = std::vector<std::string>;
// A level record: its puzzles in play order (puzzle P is element P - 1).
using LevelRecord = std::vector<Puzzle>;

// A theme record: its display name, when the file gives one, and its puzzles in play order.
struct ThemeRecord {
    std::optional<std::string> name;
    std::vector<Puzzle> levels;
};

// Every record read from a content directory: always kLevelCount levels and kThemeCount themes,
// a file that cannot be read giving an empty record.
struct LoadedContent {
    std::vector<LevelRecord> levels;
    std::vector<ThemeRecord> themes;
    // The files that could not be read, so that start-up can say why a record is empty.
    std::vector<std::filesystem::path> unreadableFiles;
};

// Parses the text of one level file: one puzzle a line, words separated by blanks or tabs;
// blank lines and lines whose first non-blank character is '#' are skipped; a UTF-8 byte-order
// mark and CRLF line ends are accepted.
LevelRecord parseLevel(std::string_view text);
// Parses the text of one theme file: as a level, except that the first line that is neither
// blank nor a comment may be "name: " followed by the name. A name line that is missing, or
// names nothing, leaves the name absent.
ThemeRecord parseTheme(std::string_view text);

// "levelNN.txt" and "themesNN.txt" (two digits, leading zero).
std::string levelFileName(int level);
std::string themeFileName(int theme);

// The folder the records are read from: `contentDir` when given (--content), else "levels" in
// the asset root.
std::filesystem::path contentDirectory(const std::filesystem::path& assetRoot,
                                       const std::optional<std::string>& contentDir);

// Reads level01.txt .. level40.txt and themes01.txt .. themes06.txt from `dir`.
LoadedContent loadContent(platform::FileSystem& files, const std::filesystem::path& dir);

// Checks the records in play order and stops at the first fault, whose message names the level
// or theme and the puzzle. Levels 1 to kLevelCount and themes 1 to kThemeCount are checked (a
// record not given counts as empty); puzzles after the 40th of a level or the 50th of a theme
// are never played and never checked.
platform::Status validateContent(const std::vector<LevelRecord>& levels,
                                 const std::vector<ThemeRecord>& themes);

}  // namespace tessary
