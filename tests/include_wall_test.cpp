// The wall between the game and the platform's back-ends. The game (code/ and config.*) may
// include its own headers, the platform's interface headers (those at the top of platform/, not
// in a back-end's folder), the standard library and nlohmann_json, and nothing else; the
// interface headers it reaches obey the same rule, so that no back-end leaks through them.
// main.cpp is not the game: it wires the game to a back-end and may see them all.
//
// Two guards: a scan of the sources, and the game library's own compile line, on which every
// header of SDL2, libcurl, SQLite and of the back-end folders stops the build.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The headers of the C++20 standard library, the C library's among them in both spellings.
const std::set<std::string>& standardHeaders() {
    static const std::set<std::string> headers = [] {
        std::set<std::string> names{
            "algorithm",
            "any",
            "array",
            "atomic",
            "barrier",
            "bit",
            "bitset",
            "charconv",
            "chrono",
            "codecvt",
            "compare",
            "complex",
            "concepts",
            "condition_variable",
            "coroutine",
            "deque",
            "exception",
            "execution",
            "filesystem",
            "format",
            "forward_list",
            "fstream",
            "functional",
            "future",
            "initializer_list",
            "iomanip",
            "ios",
            "iosfwd",
            "iostream",
            "istream",
            "iterator",
            "latch",
            "limits",
            "list",
            "locale",
            "map",
            "memory",
            "memory_resource",
            "mutex",
            "new",
            "numbers",
            "numeric",
            "optional",
            "ostream",
            "queue",
            "random",
            "ranges",
            "ratio",
            "regex",
            "scoped_allocator",
            "semaphore",
            "set",
            "shared_mutex",
            "source_location",
            "span",
            "sstream",
            "stack",
            "stdexcept",
            "stop_token",
            "streambuf",
            "string",
            "string_view",
            "syncstream",
            "system_error",
            "thread",
            "tuple",
            "type_traits",
            "typeindex",
            "typeinfo",
            "unordered_map",
            "unordered_set",
            "utility",
            "valarray",
            "variant",
            "vector",
            "version",
        };
        for (const char* c :
             {"assert", "ctype",  "errno",  "fenv",   "float",  "inttypes", "limits",
              "locale", "math",   "setjmp", "signal", "stdarg", "stddef",   "stdint",
              "stdio",  "stdlib", "string", "time",   "uchar",  "wchar",    "wctype"}) {
            names.insert(std::string("c") + c);
            names.insert(std::string(c) + ".h");
        }
        return names;
    }();
    return headers;
}

// An interface header of the platform: "platform/NAME.h", not in a folder below it.
bool interfaceHeader(const std::string& name) {
    static const std::regex pattern(R"(platform/[A-Za-z0-9_]+\.h)");
    return std::regex_match(name, pattern);
}

bool standardOrJson(bool angled, const std::string& name) {
    return angled && (standardHeaders().count(name) != 0 || name == "nlohmann/json.hpp" ||
                      name == "nlohmann/json_fwd.hpp");
}

// What a game file may include: besides the libraries, the game's own headers and the
// platform's interface, by their full names (a short name could be found anywhere on the
// include path, and ".." anywhere in the tree).
bool allowedInGame(bool angled, const std::string& name) {
    if (standardOrJson(angled, name)) return true;
    if (name.find("..") != std::string::npos) return false;
    return name == "config.h" || name.rfind("code/", 0) == 0 || interfaceHeader(name);
}

// What an interface header reached from the game may include: no game file (the platform knows
// nothing of the game), and no back-end.
bool allowedInInterface(bool angled, const std::string& name) {
    if (standardOrJson(angled, name)) return true;
    return name.find("..") == std::string::npos && interfaceHeader(name);
}

struct Include {
    int line = 0;
    // Empty with `plain` false: a directive that names no header outright (a macro).
    std::string name;
    bool angled = false;
    bool plain = true;
};

// Every include-like directive of a file, continued lines joined.
std::vector<Include> includesOf(const std::string& text) {
    static const std::regex directive(R"(^\s*#\s*(include_next|include|import)\b\s*(.*)$)");
    static const std::regex header(R"re(^(<([^>]+)>|"([^"]+)"))re");
    std::vector<Include> found;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        const int first = ++number;
        while (!line.empty() && line.back() == '\\') {
            line.pop_back();
            std::string next;
            if (!std::getline(in, next)) break;
            ++number;
            line += next;
        }
        std::smatch d;
        if (!std::regex_match(line, d, directive)) continue;
        const std::string argument = d[2];
        std::smatch h;
        Include include;
        include.line = first;
        if (std::regex_search(argument, h, header)) {
            include.angled = h[2].matched;
            include.name = include.angled ? h[2].str() : h[3].str();
        } else {
            include.plain = false;
            include.name = argument;
        }
        found.push_back(include);
    }
    return found;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every breach of the wall in the tree at `root`, as "FILE:LINE: the include".
std::vector<std::string> wallBreaches(const fs::path& root) {
    std::vector<fs::path> game;
    for (const char* name : {"config.h", "config.cpp"})
        if (fs::exists(root / name)) game.push_back(name);
    if (fs::exists(root / "code"))
        for (const auto& entry : fs::recursive_directory_iterator(root / "code")) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
                game.push_back(fs::relative(entry.path(), root));
        }
    std::vector<std::string> breaches;
    std::set<std::string> interfaces;
    std::vector<std::string> toScan;
    const auto check = [&](const fs::path& file, bool isGame) {
        for (const Include& include : includesOf(readText(root / file))) {
            const bool allowed = include.plain && (isGame ? allowedInGame : allowedInInterface)(
                                                      include.angled, include.name);
            if (!allowed) {
                const std::string shown = !include.plain   ? include.name
                                          : include.angled ? "<" + include.name + ">"
                                                           : "\"" + include.name + "\"";
                breaches.push_back(file.generic_string() + ":" + std::to_string(include.line) +
                                   ": " + shown);
                continue;
            }
            if (!include.angled && interfaceHeader(include.name) &&
                interfaces.insert(include.name).second)
                toScan.push_back(include.name);
        }
    };
    for (const fs::path& file : game)
        check(file, true);
    while (!toScan.empty()) {
        const std::string header = toScan.back();
        toScan.pop_back();
        if (fs::exists(root / header)) check(header, false);
    }
    std::sort(breaches.begin(), breaches.end());
    return breaches;
}

TEST(IncludeWall, TheGameIncludesOnlyTheInterfacesTheStandardLibraryAndJson) {
    EXPECT_THAT(wallBreaches(TESSARY_SOURCE_DIR), ::testing::IsEmpty());
}

// A small tree with one planted line, in a game file or in an interface header it reaches.
struct PlantCase {
    const char* where;
    const char* line;
    bool breach;
};

TEST(IncludeWall, EveryWayAroundTheWallIsFound) {
    const std::vector<PlantCase> cases{
        {"code/kvdata.cpp", "#include <SDL.h>", true},
        {"code/kvdata.cpp", "#include <SDL2/SDL.h>", true},
        {"code/kvdata.cpp", "#include <curl/curl.h>", true},
        {"code/kvdata.cpp", "#include <sqlite3.h>", true},
        {"code/kvdata.cpp", "#include \"platform/curl/curl_http.h\"", true},
        {"code/kvdata.cpp", "#include \"platform/headless/script.h\"", true},
        {"code/kvdata.cpp", "#include \"platform/sdl/session.h\"", true},
        {"code/gameplay/screen.h", "#include \"platform/sdl/renderer.h\"", true},
        {"config.cpp", "#include <sqlite3.h>", true},
        {"config.h", "#include <SDL2/SDL.h>", true},
        // Spellings that reach the same files.
        {"code/kvdata.cpp", "  #  include   <sqlite3.h>  // a comment", true},
        {"code/kvdata.cpp", "#include_next <sqlite3.h>", true},
        {"code/kvdata.cpp", "#include \"sqlite3.h\"", true},
        {"code/kvdata.cpp", "#include \"platform/../platform/sdl/session.h\"", true},
        {"code/kvdata.cpp", "#include \"../platform/curl/curl_http.h\"", true},
        {"code/kvdata.cpp", "#include \\\n    <sqlite3.h>", true},
        {"code/kvdata.cpp", "#include TESSARY_STORE_HEADER", true},
        // The system's own interfaces are not the standard library.
        {"code/kvdata.cpp", "#include <unistd.h>", true},
        {"code/kvdata.cpp", "#include <sys/stat.h>", true},
        // Through an interface header that the game includes.
        {"platform/storage.h", "#include <sqlite3.h>", true},
        {"platform/storage.h", "#include \"platform/sqlite/box_store.h\"", true},
        {"platform/storage.h", "#include \"code/kvdata.h\"", true},
        // An interface header that no game file reaches is not the game's (the scan of the
        // platform's own direction is not this wall).
        {"platform/launcher.h", "#include \"platform/sdl/session.h\"", false},
        // What the game may use.
        {"code/kvdata.cpp", "#include <vector>", false},
        {"code/kvdata.cpp", "#include <cstdio>", false},
        {"code/kvdata.cpp", "#include <stdint.h>", false},
        {"code/kvdata.cpp", "#include <nlohmann/json.hpp>", false},
        {"code/kvdata.cpp", "#include \"platform/trace.h\"", false},
        {"code/kvdata.cpp", "#include \"code/settings.h\"", false},
        {"code/kvdata.cpp", "#include \"config.h\"", false},
        {"platform/storage.h", "#include \"platform/trace.h\"", false},
        {"code/kvdata.cpp", "// #include is how a header is named", false},
    };
    for (const PlantCase& c : cases) {
        const testing::TempDir root("tessary-wall-");
        const std::map<std::string, std::string> tree{
            {"config.h", "#pragma once\n"},
            {"config.cpp", "#include \"config.h\"\n"},
            {"code/kvdata.cpp", "#include <string>\n\n#include \"platform/storage.h\"\n"},
            {"code/gameplay/screen.h", "#pragma once\n#include \"code/kvdata.h\"\n"},
            {"code/kvdata.h", "#pragma once\n"},
            {"platform/storage.h", "#pragma once\n#include <map>\n"},
            {"platform/trace.h", "#pragma once\n"},
            {"platform/launcher.h", "#pragma once\n"},
        };
        for (const auto& [file, text] : tree) {
            fs::create_directories((root.path() / file).parent_path());
            std::ofstream(root.path() / file) << text << (file == c.where ? c.line : "") << '\n';
        }
        const std::vector<std::string> found = wallBreaches(root.path());
        EXPECT_EQ(found.size(), c.breach ? 1U : 0U)
            << c.where << ": " << c.line << "\nfound: " << ::testing::PrintToString(found);
        if (c.breach && found.size() == 1) {
            EXPECT_EQ(found.front().rfind(std::string(c.where) + ":", 0), 0U) << found.front();
        }
    }
}

// The compile line of a game file, from the build's compile database, made to check `probe`'s
// syntax only.
std::optional<std::string> gameCompileLine(const fs::path& probe) {
    std::ifstream in(fs::path(TESSARY_BUILD_DIR) / "compile_commands.json");
    const nlohmann::json commands = nlohmann::json::parse(in, nullptr, false);
    if (!commands.is_array()) return std::nullopt;
    const fs::path config = fs::path(TESSARY_SOURCE_DIR) / "config.cpp";
    for (const nlohmann::json& entry : commands) {
        if (!entry.contains("command") || fs::path(entry.value("file", "")) != config) continue;
        std::string command = entry["command"];
        const std::size_t output = command.find(" -o ");
        if (output == std::string::npos) return std::nullopt;
        command.resize(output);
        return "cd '" + entry.value("directory", ".") + "' && " + command +
               " -fsyntax-only -x c++ '" + probe.string() + "' 2>&1";
    }
    return std::nullopt;
}

// Runs a shell command; its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "cannot run " + command};
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {status, output};
}

TEST(IncludeWall, TheGameLibraryCannotCompileABackEndsHeader) {
    const testing::TempDir dir("tessary-wall-probe-");
    const fs::path probe = dir.path() / "probe.cpp";
    const std::optional<std::string> command = gameCompileLine(probe);
    ASSERT_TRUE(command) << "no compile line for config.cpp in the build's compile_commands.json";

    // The same compile line takes the platform's interface: the failures below are the wall's.
    std::ofstream(probe) << "#include <vector>\n#include \"platform/storage.h\"\n";
    const auto [fine, fineOutput] = run(*command);
    ASSERT_EQ(fine, 0) << fineOutput;

    // The outside libraries' headers, and every header of every back-end folder.
    std::vector<std::string> headers{"<SDL.h>", "<SDL2/SDL.h>", "<SDL2/SDL_mixer.h>",
                                     "<curl/curl.h>", "<sqlite3.h>"};
    const fs::path platform = fs::path(TESSARY_SOURCE_DIR) / "platform";
    for (const auto& folder : fs::directory_iterator(platform)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(folder.path()))
            if (file.path().extension() == ".h")
                headers.push_back(
                    "\"" + fs::relative(file.path(), TESSARY_SOURCE_DIR).generic_string() + "\"");
    }
    ASSERT_GT(headers.size(), 5U) << "no back-end folder in " << platform;
    for (const std::string& header : headers) {
        std::ofstream(probe) << "#include " << header << "\n";
        const auto [status, output] = run(*command);
        EXPECT_NE(status, 0) << header << " compiles in the game";
        EXPECT_THAT(output, ::testing::HasSubstr("is for the back-ends only")) << header;
    }
}

}  // namespace
}  // namespace tessary
