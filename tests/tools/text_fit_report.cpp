// text_fit_report: measures every text the game can show against the room its artwork leaves,
// with candidate faces standing in for the Cubano descriptors, so that a face can be chosen by
// what fits. Each argument is LABEL=DESCRIPTOR.fnt (a descriptor rendered by fontgen); the clue
// words keep the shipped FontWhite. Prints, per kind of text, the widest width each candidate
// gives against its room, and the capital height of each face.
//
//   text_fit_report "Lato Black=/tmp/lato.fnt" "Roboto Condensed Bold=/tmp/rc.fnt"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/textstyles.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "tests/files.h"
#include "tests/text_fit.h"

namespace {

using namespace tessary;

struct Candidate {
    std::string label;
    platform::TextStyles styles;
    double capHeight = 0;  // of "H", as a share of the rendering size
};

std::vector<std::string> shippedThemeNames() {
    platform::RealFileSystem files;
    const LoadedContent content =
        loadContent(files, std::filesystem::path(TESSARY_SOURCE_DIR) / "levels");
    std::vector<std::string> names;
    for (const ThemeRecord& theme : content.themes)
        names.push_back(theme.name.value_or(""));
    return names;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: text_fit_report LABEL=DESCRIPTOR.fnt ...\n";
        return 2;
    }
    const std::filesystem::path root = TESSARY_SOURCE_DIR;
    std::vector<std::unique_ptr<Candidate>> candidates;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos) {
            std::cerr << "text_fit_report: \"" << argument << "\" is not LABEL=DESCRIPTOR.fnt\n";
            return 2;
        }
        auto candidate = std::make_unique<Candidate>();
        candidate->label = argument.substr(0, equals);
        const std::string descriptor = argument.substr(equals + 1);
        for (const TextStyleRow& row : kTextStyles) {
            const std::string file = std::string(row.descriptor) == "FontWhite.fnt"
                                         ? (root / row.descriptor).string()
                                         : descriptor;
            if (const platform::Status status =
                    candidate->styles.registerStyle(row.name, file, row.scale);
                !status) {
                std::cerr << "text_fit_report: " << status.message() << '\n';
                return 1;
            }
        }
        const auto font = candidate->styles.find("CubanoWhiteMedium")->font;
        if (const platform::Glyph* h = font->glyph('H'); h != nullptr && font->size > 0)
            candidate->capHeight = static_cast<double>(h->height) / font->size;
        candidates.push_back(std::move(candidate));
    }

    const std::vector<testing::FitCase> cases = testing::fitCases(shippedThemeNames());
    // Per kind of text, in the order first met: the room and each candidate's widest text.
    struct Widest {
        double width = -1;
        std::string text;
    };
    std::vector<std::string> kinds;
    std::map<std::string, double> rooms;
    std::map<std::string, std::vector<Widest>> widest;
    std::vector<int> overflowing(candidates.size(), 0);
    for (const testing::FitCase& c : cases) {
        auto [it, fresh] = widest.try_emplace(c.where, candidates.size());
        if (fresh) {
            kinds.push_back(c.where);
            rooms[c.where] = c.room;
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double width = testing::fitWidth(candidates[i]->styles, c);
            if (width > c.room) ++overflowing[i];
            Widest& w = it->second[i];
            if (width > w.width) w = {width, c.text};
        }
    }

    std::printf("%-40s %6s", "text (its widest)", "room");
    for (const auto& candidate : candidates)
        std::printf(" | %-24s", candidate->label.c_str());
    std::printf("\n");
    for (const std::string& kind : kinds) {
        std::printf("%-40s %6.1f", kind.c_str(), rooms[kind]);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Widest& w = widest[kind][i];
            const bool over = w.width > rooms[kind];
            std::printf(" | %6.1f%s %-16.16s", w.width, over ? " X" : "  ", w.text.c_str());
        }
        std::printf("\n");
    }
    std::printf("%-47s", "texts over their room");
    for (std::size_t i = 0; i < candidates.size(); ++i)
        std::printf(" | %6d %-17s", overflowing[i], "");
    std::printf("\n%-47s", "capital height (share of the size)");
    for (const auto& candidate : candidates)
        std::printf(" | %6.3f %-17s", candidate->capHeight, "");
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
