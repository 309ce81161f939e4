// fontcheck: reads a generated bitmap font back (descriptor and atlas) and reports faults
// that would show up as broken lettering in the game: records out of order or malformed,
// glyph boxes that overlap, leave the atlas or do not hug their ink, stray ink outside the
// boxes, a wrong atlas colour, or kerning pairs that are malformed.
//
//   fontcheck FONT.fnt RRGGBB [TWIN.fnt]
//
// With TWIN, also checks that both descriptors carry the same numbers and differ only in
// the atlas they name (the grey and white renderings of one face).

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Checks a descriptor by reading its lines, splitting each into a tag with ordered fields, and
// then testing them by fixed position: info, common, page, chars, the glyph lines, kernings, the
// pairs. Passes build on one another: the header's form must hold before fields are read by index,
// glyph lines yield the boxes, and the boxes are then tested against one another and against the
// decoded atlas pixels. Faults go to stderr and are counted, so one run can report many; an early
// return happens where later checks would have nothing sound to work on. The totals decide the
// exit status.
struct Field {
    std::string key;
    std::string value;
};

// Fields stay in file order, repeats included, because hasKeys compares them by position and later
// code fetches them by index.
struct Record {
    std::string tag;
    std::vector<Field> fields;
};

// A glyph's rectangle in atlas pixels. The right and bottom limits are exclusive: x=2 with
// width=10 covers columns 2 to 11.
struct Box {
    int code = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Prints each fault as it is found and keeps the count, so a check can go on after a fault and
// return the total at the end.
class Checker {
  public:
    explicit Checker(std::string source) : source_(std::move(source)) {}

    // Callers pass a line number counted from 1, so they add 1 to their vector index.
    void fault(int line, const std::string& message) {
        std::cerr << source_ << ':' << line << ": " << message << '\n';
        ++faults_;
    }
    void fault(const std::string& message) {
        std::cerr << source_ << ": " << message << '\n';
        ++faults_;
    }
    int faults() const { return faults_; }

  private:
    std::string source_;
    int faults_ = 0;
};

// Splits `tag key=value key="quoted value" ...`. A quoted value ends at the first quote that
// is followed by a space or the end of the line, which reads letter=""" as a double quote.
bool parseRecord(const std::string& line, Record& record) {
    // A line with no space becomes a tag without fields, and an empty line parses as an empty tag;
    // the tag checks in checkFont turn such a record down.
    std::size_t at = line.find(' ');
    record.tag = line.substr(0, at);
    record.fields.clear();
    while (at != std::string::npos && at < line.size()) {
        // At the top of each round, at is the index of a space. A trailing space therefore leads
        // to a search for '=' past the last field, which fails and makes the record malformed.
        ++at;  // the space before this field
        std::size_t equals = line.find('=', at);
        if (equals == std::string::npos) return false;
        Field field{line.substr(at, equals - at), {}};
        std::size_t start = equals + 1;
        if (start < line.size() && line[start] == '"') {
            // For letter=""" the scan starts at the second quote, passes it because another quote
            // follows, and stops at the third, which ends the line. The value is then the one
            // character between. For charset="" followed by a space it stops at once and the value
            // is empty.
            std::size_t close = start + 1;
            while (close < line.size() &&
                   !(line[close] == '"' && (close + 1 == line.size() || line[close + 1] == ' '))) {
                ++close;
            }
            if (close >= line.size()) return false;
            field.value = line.substr(start + 1, close - start - 1);
            // Leaves at on the space after the closing quote, or at npos when the quote ended the
            // line, which ends the loop.
            at = close + 1 < line.size() ? close + 1 : std::string::npos;
        } else {
            at = line.find(' ', start);
            field.value =
                line.substr(start, at == std::string::npos ? std::string::npos : at - start);
        }
        // A word without its own '=' gets swallowed into the next key, as in "bold italic=0", so a
        // space inside a key marks a malformed record.
        if (field.key.empty() || field.key.find(' ') != std::string::npos) return false;
        record.fields.push_back(std::move(field));
    }
    return true;
}

// stoi stops quietly at the first character it can't use, so the used length is compared with the
// whole text: "12x" fails. It has still stored 12 in value by then. Text without a number, or out
// of int range, makes stoi throw, and value keeps what it had.
bool toInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

// The fields each record must carry, in this order.
const std::vector<std::string> kInfoKeys = {"face",    "size",    "bold",     "italic",
                                            "charset", "unicode", "stretchH", "smooth",
                                            "aa",      "padding", "spacing"};
const std::vector<std::string> kCommonKeys = {"lineHeight", "base",  "scaleW",
                                              "scaleH",     "pages", "packed"};
const std::vector<std::string> kPageKeys = {"id", "file"};
// checkFont reads these by literal index: 0 id, 1 to 4 the box, 7 xadvance, 8 page, 9 chnl, 10
// letter. A change of order here must be matched there.
const std::vector<std::string> kCharKeys = {
    "id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page", "chnl", "letter"};
const std::vector<std::string> kKerningKeys = {"first", "second", "amount"};

// Demands the exact keys in the exact order, with none extra. This is what lets checkFont use
// fixed field indexes afterwards.
bool hasKeys(const Record& record, const std::vector<std::string>& keys) {
    if (record.fields.size() != keys.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (record.fields[i].key != keys[i]) return false;
    }
    return true;
}

std::string expectedLetter(int code) {
    return code == ' ' ? "space" : std::string(1, static_cast<char>(code));
}

// Four bytes per pixel, rows top first with no padding. at() does no range check: in a 2048 wide
// atlas, alpha (channel 3) of x=3, y=1 is byte (2048 + 3) * 4 + 3 = 8207.
struct Atlas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint8_t at(int x, int y, int channel) const {
        return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                        4 +
                    static_cast<std::size_t>(channel)];
    }
};

bool readPng(const std::string& path, Atlas& atlas, std::string& problem) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        problem = image.message;
        return false;
    }
    // The format must be set between the two libpng calls: PNG_IMAGE_SIZE computes the buffer size
    // from it, and the finishing call converts the pixels to it.
    image.format = PNG_FORMAT_RGBA;
    atlas.width = static_cast<int>(image.width);
    atlas.height = static_cast<int>(image.height);
    atlas.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, atlas.rgba.data(), 0, nullptr) == 0) {
        problem = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool readLines(const std::string& path, std::vector<std::string>& lines) {
    // Binary mode keeps any CR at the end of a line, so that checkFont can report it. A final
    // newline adds no empty last line, which matters where the line count is compared exactly.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return true;
}

// Checks one descriptor and the atlas beside it; returns the number of faults.
int checkFont(const std::string& path, const std::uint8_t rgb[3]) {
    Checker checker(path);
    std::vector<std::string> lines;
    if (!readLines(path, lines)) {
        checker.fault("cannot be read");
        return checker.faults();
    }
    if (lines.size() < 5) {
        checker.fault("too short to be a descriptor");
        return checker.faults();
    }

    // Records share their index with lines, so records[i] describes line i + 1 in messages.
    std::vector<Record> records(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i].back() == '\r')
            checker.fault(static_cast<int>(i + 1), "CR line ending");
        if (!parseRecord(lines[i], records[i]))
            checker.fault(static_cast<int>(i + 1), "malformed record");
    }
    // Reads a field by index and reports a bad one, but still returns a value so the checks can
    // continue: 0 when no number could be read, or the leading part, such as 12 from "12x".
    auto number = [&](std::size_t line, std::size_t field) {
        int value = 0;
        if (field >= records[line].fields.size() ||
            !toInt(records[line].fields[field].value, value)) {
            checker.fault(static_cast<int>(line + 1),
                          "field " + std::to_string(field + 1) + " is not a number");
        }
        return value;
    };

    if (records[0].tag != "info" || !hasKeys(records[0], kInfoKeys))
        checker.fault(1, "info line out of form");
    if (records[1].tag != "common" || !hasKeys(records[1], kCommonKeys))
        checker.fault(2, "common line out of form");
    if (records[2].tag != "page" || !hasKeys(records[2], kPageKeys))
        checker.fault(3, "page line out of form");
    if (records[3].tag != "chars" || records[3].fields.size() != 1 ||
        records[3].fields[0].key != "count") {
        checker.fault(4, "chars line out of form");
    }
    // Everything below indexes header fields directly, so any fault so far ends the check,
    // including a malformed record or CR further down the file.
    if (checker.faults() > 0) return checker.faults();

    int spacing = 0;
    {
        // Field 10 is spacing, the last of kInfoKeys. "2,2" gives a gap of 2; "2,3" is refused
        // because the overlap test uses one gap for both directions.
        const std::string& value = records[0].fields[10].value;
        std::size_t comma = value.find(',');
        int across = 0;
        int down = 0;
        if (comma == std::string::npos || !toInt(value.substr(0, comma), across) ||
            !toInt(value.substr(comma + 1), down) || across != down || across < 1) {
            checker.fault(1, "spacing should be one positive gap both ways, got " + value);
        }
        spacing = across;
    }
    const int lineHeight = number(1, 0);
    const int base = number(1, 1);
    const int scaleW = number(1, 2);
    const int scaleH = number(1, 3);
    if (base <= 0 || base > lineHeight) checker.fault(2, "base should lie within the line");
    if (number(1, 4) != 1) checker.fault(2, "expected a single page");

    const int count = number(3, 0);
    // Codes 32 to 126 inclusive, so 95.
    const int expectedCount = 126 - 32 + 1;
    if (count != expectedCount)
        checker.fault(4, "expected " + std::to_string(expectedCount) + " chars");
    // Four header lines, the glyph lines and the kernings line must exist before they are indexed;
    // with count=95 that is at least 100 lines. The descriptor's own count is used, so a wrong
    // count is reported above and the walk still follows the file.
    if (lines.size() < 4 + static_cast<std::size_t>(count) + 1) {
        checker.fault("descriptor ends before its kernings line");
        return checker.faults();
    }

    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i) {
        const std::size_t line = 4 + static_cast<std::size_t>(i);
        const int lineNo = static_cast<int>(line + 1);
        const Record& record = records[line];
        if (record.tag != "char" || !hasKeys(record, kCharKeys)) {
            checker.fault(lineNo, "char line out of form");
            continue;
        }
        const int code = number(line, 0);
        if (code != 32 + i) checker.fault(lineNo, "expected char id " + std::to_string(32 + i));
        // Compares with the id as read, not the one expected at this position, so a shifted id
        // isn't also reported as a wrong letter.
        if (record.fields[10].value != expectedLetter(code))
            checker.fault(lineNo, "letter does not match the id");
        Box box{code, number(line, 1), number(line, 2), number(line, 3), number(line, 4)};
        // Tested before blank boxes are skipped, since the space has to move the pen too.
        if (number(line, 7) <= 0) checker.fault(lineNo, "xadvance should be positive");
        if (number(line, 8) != 0 || number(line, 9) != 0)
            checker.fault(lineNo, "page and chnl should be 0");
        if (box.width < 0 || box.height < 0) {
            checker.fault(lineNo, "negative box size");
            continue;
        }
        if ((box.width == 0) != (box.height == 0))
            checker.fault(lineNo, "box empty in one direction only");
        if (box.width == 0) {
            if (code != ' ') checker.fault(lineNo, "printable glyph with no ink");
            continue;
        }
        // Boxes kept past this point lie inside scaleW by scaleH. Together with the later test
        // that the atlas has that size, this keeps the pixel loops within their buffers.
        if (box.x < 0 || box.y < 0 || box.x + box.width > scaleW || box.y + box.height > scaleH) {
            checker.fault(lineNo, "box leaves the atlas");
            continue;
        }
        boxes.push_back(box);
    }

    // Boxes must keep the gap from one another; each pair is checked once.
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const Box& p = boxes[a];
            const Box& q = boxes[b];
            // Two boxes are apart if a full gap separates them in at least one direction. With
            // spacing 2, a box at x=2 of width 10 needs its right neighbour at x=14 or beyond; at
            // 13 the pair must be clear vertically instead.
            bool apart = p.x + p.width + spacing <= q.x || q.x + q.width + spacing <= p.x ||
                         p.y + p.height + spacing <= q.y || q.y + q.height + spacing <= p.y;
            if (!apart) {
                checker.fault("boxes of " + std::to_string(p.code) + " and " +
                              std::to_string(q.code) + " overlap or lie closer than the spacing");
            }
        }
    }

    // Kerning pairs after the glyphs.
    const std::size_t kerningsLine = 4 + static_cast<std::size_t>(count);
    const Record& header = records[kerningsLine];
    if (header.tag != "kernings" || header.fields.size() != 1 || header.fields[0].key != "count") {
        checker.fault(static_cast<int>(kerningsLine + 1), "kernings line out of form");
    } else {
        const int pairs = number(kerningsLine, 0);
        // An exact match, so surplus lines at the end count as a fault too. With 95 glyphs the
        // kernings line has index 99, and 3 pairs make 103 lines.
        if (lines.size() != kerningsLine + 1 + static_cast<std::size_t>(pairs)) {
            checker.fault(static_cast<int>(kerningsLine + 1),
                          "kernings count does not match the lines that follow");
        }
        // Lower than any pair of valid codes, so the first real pair passes the order test.
        std::pair<int, int> previous{-1, -1};
        for (std::size_t line = kerningsLine + 1; line < lines.size(); ++line) {
            const int lineNo = static_cast<int>(line + 1);
            if (records[line].tag != "kerning" || !hasKeys(records[line], kKerningKeys)) {
                checker.fault(lineNo, "kerning line out of form");
                continue;
            }
            std::pair<int, int> pair{number(line, 0), number(line, 1)};
            if (pair.first < 32 || pair.first > 126 || pair.second < 32 || pair.second > 126) {
                checker.fault(lineNo, "kerning names a code outside the font");
            }
            // Pairs compare by first code, then by second: (65, 87) must come before (66, 32).
            // Using <= also catches an exact repeat.
            if (pair <= previous) checker.fault(lineNo, "kerning pairs out of order or repeated");
            if (number(line, 2) == 0) checker.fault(lineNo, "zero kerning amount");
            previous = pair;
        }
    }

    // The atlas: the page file lives beside the descriptor.
    const std::string page = records[2].fields[1].value;
    // A descriptor given as a bare file name has an empty parent path, so the page is then looked
    // up in the current directory.
    const std::string atlasPath = (std::filesystem::path(path).parent_path() / page).string();
    Atlas atlas;
    std::string problem;
    if (!readPng(atlasPath, atlas, problem)) {
        checker.fault("atlas " + atlasPath + ": " + problem);
        return checker.faults();
    }
    if (atlas.width != scaleW || atlas.height != scaleH) {
        checker.fault("atlas is " + std::to_string(atlas.width) + "x" +
                      std::to_string(atlas.height) + ", descriptor says " + std::to_string(scaleW) +
                      "x" + std::to_string(scaleH));
        return checker.faults();
    }
    // One entry per atlas pixel: the index of the box covering it, or -1 for none. It spares a
    // search through the boxes for each inked pixel.
    std::vector<int> owner(
        static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height), -1);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (int y = boxes[i].y; y < boxes[i].y + boxes[i].height; ++y) {
            for (int x = boxes[i].x; x < boxes[i].x + boxes[i].width; ++x) {
                owner[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width) +
                      static_cast<std::size_t>(x)] = static_cast<int>(i);
            }
        }
    }
    int stray = 0;
    int offColour = 0;
    for (int y = 0; y < atlas.height; ++y) {
        for (int x = 0; x < atlas.width; ++x) {
            bool inked = atlas.at(x, y, 3) != 0;
            if (inked && owner[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width) +
                               static_cast<std::size_t>(x)] < 0) {
                ++stray;
            }
            // Colour is checked on transparent pixels as well, because filtering at a glyph's edge
            // blends their colour in. Both kinds of bad pixel are tallied and reported once, not
            // pixel by pixel.
            if (atlas.at(x, y, 0) != rgb[0] || atlas.at(x, y, 1) != rgb[1] ||
                atlas.at(x, y, 2) != rgb[2])
                ++offColour;
        }
    }
    if (stray > 0)
        checker.fault(std::to_string(stray) + " inked atlas pixels lie outside every glyph box");
    if (offColour > 0)
        checker.fault(std::to_string(offColour) + " atlas pixels are not the glyph colour");

    // A box must hug its glyph: ink near each of its four edges (a sharp corner that only
    // grazes the edge pixels can leave them at zero coverage), and some full coverage inside.
    for (const Box& box : boxes) {
        bool top = false, bottom = false, left = false, right = false, solid = false;
        for (int y = box.y; y < box.y + box.height; ++y) {
            for (int x = box.x; x < box.x + box.width; ++x) {
                std::uint8_t alpha = atlas.at(x, y, 3);
                if (alpha == 0) continue;
                // Each edge accepts ink in its outer two rows or columns. For y=10 and height=20,
                // rows 10 and 11 count as top, 28 and 29 as bottom. In a box one or two pixels
                // high, the same ink satisfies both.
                top |= y <= box.y + 1;
                bottom |= y >= box.y + box.height - 2;
                left |= x <= box.x + 1;
                right |= x >= box.x + box.width - 2;
                solid |= alpha == 255;
            }
        }
        if (!(top && bottom && left && right)) {
            checker.fault("box of " + std::to_string(box.code) + " does not hug its ink");
        }
        if (!solid)
            checker.fault("glyph " + std::to_string(box.code) + " has no fully covered pixel");
    }
    return checker.faults();
}

// Two renderings of one face must share every number; only the page line may differ.
int checkTwins(const std::string& first, const std::string& second) {
    // Faults are reported under the second path, with the first as the reference.
    Checker checker(second);
    std::vector<std::string> a;
    std::vector<std::string> b;
    if (!readLines(first, a) || !readLines(second, b)) {
        checker.fault("cannot read both descriptors");
        return checker.faults();
    }
    // Lines are compared by index, so a differing length stops here; one inserted line would
    // otherwise make those after it look different.
    if (a.size() != b.size()) {
        checker.fault("has a different number of lines from " + first);
        return checker.faults();
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares raw text, so even a change of spacing counts. A difference is excused when both
        // lines at that index are page lines.
        if (a[i] != b[i] && !(a[i].starts_with("page ") && b[i].starts_with("page "))) {
            checker.fault(static_cast<int>(i + 1), "differs from " + first);
        }
    }
    return checker.faults();
}

bool parseColour(std::string_view text, std::uint8_t rgb[3]) {
    if (text.starts_with('#')) text.remove_prefix(1);
    // Checking the length and digits first means stoi below can't throw, and two hex digits always
    // fit a byte: "FF8000" gives 255, 128, 0.
    if (text.size() != 6 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        rgb[i] =
            static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i * 2, 2)), nullptr, 16));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint8_t rgb[3] = {};
    // The argument count is tested first, so argv[2] is read only when it exists. Exit status 2
    // means bad usage, 1 means faults were found, 0 means none.
    if ((argc != 3 && argc != 4) || !parseColour(argv[2], rgb)) {
        std::cerr << "usage: fontcheck FONT.fnt RRGGBB [TWIN.fnt]\n";
        return 2;
    }
    int faults = checkFont(argv[1], rgb);
    // The twin's descriptor is compared as text only; its atlas is not opened, so checking that
    // takes a run of its own with the twin's colour.
    if (argc == 4) faults += checkTwins(argv[1], argv[3]);
    if (faults > 0) {
        std::cerr << argv[1] << ": " << faults << " fault(s)\n";
        return 1;
    }
    std::cout << argv[1] << ": ok\n";
    return 0;
}
