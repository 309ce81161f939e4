/*
 * Builds the list of files an installation must hold and checks on disk that they exist, are
 * regular files and open. The list comes from fixed tables, the text style rows and the counted
 * level and theme names. A first pass checks that list; a second reads the font descriptors in it
 * and checks the atlases they name. The passes must run in that order, because the descriptors are
 * read with no open test of their own.
 */
#include "code/shipped.h"

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include "code/content.h"
#include "code/textstyles.h"

namespace tessary {

namespace {

// Every picture a screen draws; a picture added to a screen is added here, so that an
// installation without it is refused at start-up rather than drawn with a hole.
constexpr std::array<std::string_view, 43> kPictures{
    "backarrow",
    "background",
    "coin",
    "game_answertilebg",
    "game_hintbg",
    "game_lettertile",
    "game_levelunlockbg",
    "game_remove",
    "game_reorder",
    "game_reveal",
    "game_solve",
    "game_star",
    "game_wrong",
    "help_mockup",
    "level_comingsoon",
    "level_lockbutton",
    "level_meterbg",
    "level_metergreen",
    "level_meteroutline",
    "level_meterred",
    "level_openbutton",
    "level_themelockbutton",
    "main_freecoins",
    "main_gamecenter",
    "main_glint",
    "main_help",
    "main_icon_remove",
    "main_icon_reveal",
    "main_icon_solve",
    "main_moregames",
    "main_options",
    "main_play",
    "main_soundoff",
    "main_soundon",
    "main_title",
    "main_titleletter1",
    "main_titleletter2",
    "main_titleletter3",
    "main_titleletter4",
    "main_titleletter5",
    "options_buttonbg",
    "theme_goto",
    "theme_openbutton",
};

// The sound catalogue's files, as the sound wrapper loads them.
constexpr std::array<std::string_view, 13> kSounds{
    "click", "clack", "right", "wrong", "coins", "tap0", "tap1",
    "tap2",  "tap3",  "tap4",  "tap5",  "tap6",  "tap7",
};

// The dialogs' face, which no text style of the screens uses on its own.
constexpr std::string_view kAlertDescriptor = "FontWhite.fnt";

// The atlases named on the page lines of the descriptor `text` (`page id=0 file="NAME.png"`),
// relative to the folder the descriptor is in.
std::vector<std::string> pageFiles(const std::string& text) {
    std::vector<std::string> files;
    std::istringstream lines(text);
    constexpr std::string_view kFile = "file=\"";
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 looks only at the start of the line, so this is a prefix test; the
        // trailing space keeps out a line starting with a longer word such as "pages".
        if (line.rfind("page ", 0) != 0) continue;
        const auto start = line.find(kFile);
        if (start == std::string::npos) continue;
        const auto end = line.find('"', start + kFile.size());
        if (end == std::string::npos) continue;
        // For `page id=0 file="a.png"` start is 10 and the mark is 6 long, so the name begins at
        // 16; the closing quote is at 21, and 21 - 10 - 6 gives the 5 characters of a.png. A
        // carriage return after the quote is never included.
        files.push_back(line.substr(start + kFile.size(), end - start - kFile.size()));
    }
    return files;
}

}  // namespace

std::vector<std::string> shippedFiles(std::string_view imageSuffix, bool withContent) {
    std::vector<std::string> files;
    // Keeps the first appearance of a path and drops repeats, so a descriptor shared by several
    // style rows is listed once. The list order is also the order of checking, and so decides
    // which fault is reported.
    const auto add = [&](std::string file) {
        for (const std::string& known : files)
            if (known == file) return;
        files.push_back(std::move(file));
    };
    for (const TextStyleRow& row : kTextStyles)
        add(row.descriptor);
    add(std::string(kAlertDescriptor));
    for (std::string_view picture : kPictures) {
        const std::string stem = "images/" + std::string(picture);
        add(stem + ".png");
        if (!imageSuffix.empty()) add(stem + std::string(imageSuffix) + ".png");
    }
    for (std::string_view sound : kSounds)
        add("sounds/" + std::string(sound) + ".wav");
    if (withContent) {
        // Levels and themes are numbered from 1, and the last number is included.
        for (int level = 1; level <= kLevelCount; ++level)
            add("levels/" + levelFileName(level));
        for (int theme = 1; theme <= kThemeCount; ++theme)
            add("levels/" + themeFileName(theme));
    }
    return files;
}

platform::Status checkFilesPresent(const std::filesystem::path& root,
                                   const std::vector<std::string>& relative,
                                   const LeftToBackEnd& skip) {
    for (const std::string& file : relative) {
        const std::filesystem::path path = root / file;
        // An empty function tests false, so the default argument skips nothing and is not called.
        if (skip && skip(path)) continue;
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        std::string fault;
        // The error_code overload does not throw; a path whose status cannot be found out counts
        // as missing too. The regular file test precedes the opening, since on some systems a
        // stream opens a directory without complaint.
        if (!std::filesystem::exists(status))
            fault = "is missing";
        else if (!std::filesystem::is_regular_file(status))
            fault = "is not a file";
        else if (!std::ifstream(path, std::ios::binary).is_open())
            fault = "cannot be read";
        if (!fault.empty())
            return platform::Status::error("the game's files are incomplete: " + file + " " +
                                           fault + " (in " + root.string() +
                                           "); install the game again");
    }
    return platform::Status::ok();
}

platform::Status checkShippedFiles(const std::filesystem::path& root, std::string_view imageSuffix,
                                   bool withContent, const LeftToBackEnd& skip) {
    const std::vector<std::string> files = shippedFiles(imageSuffix, withContent);
    // Must return before the loop below: an unreadable descriptor would otherwise read as empty
    // text and seem to name no atlases.
    if (platform::Status present = checkFilesPresent(root, files, skip); !present) return present;
    std::vector<std::string> atlases;
    for (const std::string& file : files) {
        if (std::filesystem::path(file).extension() != ".fnt") continue;
        // A skipped descriptor was not checked above and may not be on disk, so its atlases are
        // not looked for either.
        if (skip && skip(root / file)) continue;
        std::ifstream in(root / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        // A page is relative to its descriptor: fonts/a.fnt naming b.png gives fonts/b.png, while
        // a descriptor at the root has an empty folder and gives b.png.
        for (const std::string& page : pageFiles(text.str()))
            atlases.push_back((folder / page).lexically_normal().string());
    }
    return checkFilesPresent(root, atlases, skip);
}

}  // namespace tessary
