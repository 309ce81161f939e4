/*
 * Parses bitmap font descriptors made of "tag key=value" lines and lays strings out as quads.
 * registerStyle reads a descriptor once, caches it, and joins it with an atlas path and a scale
 * into a shared constant TextStyle. create looks that style up by name and builds a Text node,
 * whose layout turns characters into pairs of atlas and screen rectangles. A style has to be
 * registered before create asks for it, because the node keeps what the lookup returned. Glyph
 * boxes are checked against the atlas by the parser, not again by layout.
 */
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/storage.h"

namespace tessary::platform {

// The pointer leads into the glyphs map, so it must not outlive the descriptor. Null means the
// font has no such character.
const Glyph* FontDescriptor::glyph(int code) const {
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
}

// The pair is ordered: an entry for (65, 86) says nothing about (86, 65). A pair without an entry
// needs no adjustment, hence 0.
int FontDescriptor::kerning(int first, int second) const {
    auto it = kernings.find({first, second});
    return it == kernings.end() ? 0 : it->second;
}

// Finds the lowest atlas row that any visible glyph reaches: y 40 with height 12 gives 52. Glyphs
// without area are left out, and a font with none but those gives 0. The result is capped at the
// largest int before it is narrowed.
int FontDescriptor::rowsUsed() const {
    // Summed wide: a descriptor made by hand has not been held to its atlas's size.
    long long rows = 0;
    for (const auto& [code, g] : glyphs)
        if (g.width > 0 && g.height > 0)
            rows = std::max(rows, static_cast<long long>(g.y) + g.height);
    return static_cast<int>(std::min<long long>(rows, std::numeric_limits<int>::max()));
}

namespace {

// One key=value pair of a line. The value is held without its surrounding quotes, and quoted
// records that it had them.
struct Field {
    std::string key;
    std::string value;
    bool quoted = false;
};

// Splits "tag key=value key="quoted value" ..." into fields. A quoted value ends at a quote that
// is followed by a blank or the end of the line, so letter=""" holds a double quote.
bool splitFields(std::string_view line, std::string& tag, std::vector<Field>& fields) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
    };
    skipBlanks();
    const std::size_t tagStart = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        ++i;
    tag = std::string(line.substr(tagStart, i - tagStart));
    for (;;) {
        skipBlanks();
        if (i >= line.size()) return true;
        const std::size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ')
            ++i;
        // A word with no "=" after it makes the whole line unreadable rather than being skipped. A
        // line that holds just a tag has already returned true with no fields.
        if (i >= line.size() || line[i] != '=') return false;
        Field field;
        field.key = std::string(line.substr(keyStart, i - keyStart));
        ++i;
        if (i < line.size() && line[i] == '"') {
            field.quoted = true;
            std::size_t end = i + 1;
            // For letter=""" the scan starts at the second quote, which is followed by another
            // quote and so does not end the value. The third one is followed by a blank or the
            // line's end and does, which leaves a single quote as the value. Running off the line
            // without a closing quote is a failure.
            for (;; ++end) {
                if (end >= line.size()) return false;
                if (line[end] == '"' &&
                    (end + 1 == line.size() || line[end + 1] == ' ' || line[end + 1] == '\t'))
                    break;
            }
            field.value = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            field.value = std::string(line.substr(valueStart, i - valueStart));
        }
        fields.push_back(std::move(field));
    }
}

// The whole string must be one decimal number in int range: "", "+5", " 5" and "12px" all fail.
// With "12px" the 12 has already been stored in out by then, so out means nothing after false.
bool toInt(const std::string& s, int& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Reads a comma-separated list such as "1,2,3,4" of whatever length, but at least one number. An
// empty part between commas fails in toInt. On failure out may hold the numbers read so far.
bool toInts(const std::string& s, std::vector<int>& out) {
    out.clear();
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) {
        int v = 0;
        if (!toInt(part, v)) return false;
        out.push_back(v);
    }
    return !out.empty();
}

// Why a page line's file cannot be the atlas, if it cannot. The atlas is read from beside its
// descriptor, so a name that is absolute or climbs out with ".." could make a downloaded or
// edited font read any file on the machine. Both separators count: fonts are made on Windows too.
std::optional<std::string> pageFileProblem(const std::string& file) {
    const char first = file.empty() ? '\0' : file.front();
    // "C:atlas.png" is caught as well as "C:\atlas.png": a drive letter alone already leaves the
    // font's folder.
    const bool driveLetter = file.size() >= 2 && file[1] == ':' &&
                             ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
    if (first == '/' || first == '\\' || driveLetter)
        return "page file '" + file + "' is an absolute path; the atlas must lie beside the font";
    // Walks the path one component at a time, so "img/../a.png" is refused for its middle part
    // while "a..b.png" passes, as the dots there are part of a longer name. The last component has
    // no separator after it, and reaching it without a match ends the walk.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = file.find_first_of("/\\", start);
        const std::string_view part =
            std::string_view(file).substr(start, end == std::string::npos ? end : end - start);
        if (part == "..")
            return "page file '" + file + "' climbs out of the font's folder with '..'";
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace

// Goes through the text line by line and stops at the first problem, so a caller gets either a
// complete descriptor or an error, never a half-filled font. Info, common and page lines are
// compulsory, and the common line must come before the char and kerning records that are measured
// against it.
Result<FontDescriptor> parseFontDescriptor(std::string_view text, const std::string& source) {
    FontDescriptor font;
    bool sawInfo = false, sawCommon = false, sawPage = false;
    // Stays at -1 when there is no chars line, which turns off the count comparison at the end.
    int declaredChars = -1;
    int lineNumber = 0;
    // Captures lineNumber by reference, so each message carries the line being read at the moment
    // of failure.
    const auto fail = [&](const std::string& what) -> Result<FontDescriptor> {
        return Status::error(source + ":" + std::to_string(lineNumber) + ": " + what);
    };
    // A distance no glyph of the atlas can come near: a line, an offset or an advance longer
    // than the atlas's width and height together would throw text off the screen.
    const auto outOfProportion = [&](const char* key, int value) -> std::optional<std::string> {
        // For a 512x256 atlas the limit is 768: a value of 768 or -768 is accepted and 769 is not.
        // The sum is made in long long so that two large sizes cannot overflow. It reads scaleW
        // and scaleH, so it has a meaning only once the common line has been taken.
        const long long limit = static_cast<long long>(font.scaleW) + font.scaleH;
        if (std::llabs(static_cast<long long>(value)) <= limit) return std::nullopt;
        return std::string(key) + " " + std::to_string(value) + " is out of proportion to the " +
               std::to_string(font.scaleW) + "x" + std::to_string(font.scaleH) + " atlas";
    };

    std::size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first tag and make
    // it unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank lines are skipped, so the numbers in messages match those of a text
        // editor.
        ++lineNumber;
        // Files with Windows line ends leave a carriage return here, which would stick to the last
        // value and make a number unreadable.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (end == text.size()) break;
            continue;
        }
        std::string tag;
        std::vector<Field> fields;
        if (!splitFields(line, tag, fields)) return fail("cannot read the fields of this line");

        // Points into fields, which must not grow or be destroyed while this map is in use. When a
        // key is repeated on a line the last one counts, and keys that no branch below asks for
        // are ignored.
        std::map<std::string, const Field*> byKey;
        for (const Field& f : fields)
            byKey[f.key] = &f;
        // An absent optional key succeeds and leaves out at the value it had. A key that is
        // present but malformed fails even when it is optional.
        const auto integer = [&](const char* key, int& out, bool required) -> bool {
            auto it = byKey.find(key);
            if (it == byKey.end()) return !required;
            return toInt(it->second->value, out);
        };
        const auto bad = [&](const char* key) {
            return fail(std::string("bad or missing ") + key);
        };

        if (tag == "info") {
            sawInfo = true;
            if (auto it = byKey.find("face"); it != byKey.end()) font.face = it->second->value;
            if (auto it = byKey.find("charset"); it != byKey.end())
                font.charset = it->second->value;
            if (!integer("size", font.size, true)) return bad("size");
            // Each pair ties a key to the address of its member, so the loop stores straight into
            // font. The same pattern serves the common and char records.
            for (auto [key, out] : {std::pair{"bold", &font.bold},
                                    {"italic", &font.italic},
                                    {"unicode", &font.unicode},
                                    {"stretchH", &font.stretchH},
                                    {"smooth", &font.smooth},
                                    {"aa", &font.aa}})
                if (!integer(key, *out, false)) return bad(key);
            if (auto it = byKey.find("padding");
                it != byKey.end() && !toInts(it->second->value, font.padding))
                return bad("padding");
            if (auto it = byKey.find("spacing");
                it != byKey.end() && !toInts(it->second->value, font.spacing))
                return bad("spacing");
        } else if (tag == "common") {
            // The glyphs are checked against the atlas size as they are read: a second common
            // line could shrink the atlas under glyphs already taken.
            if (sawCommon) return fail("the common line is given twice");
            sawCommon = true;
            for (auto [key, out] : {std::pair{"lineHeight", &font.lineHeight},
                                    {"base", &font.base},
                                    {"scaleW", &font.scaleW},
                                    {"scaleH", &font.scaleH},
                                    {"pages", &font.pages}})
                if (!integer(key, *out, true)) return bad(key);
            if (!integer("packed", font.packed, false)) return bad("packed");
            // Tested before the proportion checks, whose limit is built from these two sizes.
            if (font.lineHeight <= 0 || font.scaleW <= 0 || font.scaleH <= 0)
                return fail("lineHeight, scaleW and scaleH must be positive");
            if (auto problem = outOfProportion("lineHeight", font.lineHeight))
                return fail(*problem);
            if (auto problem = outOfProportion("base", font.base)) return fail(*problem);
        } else if (tag == "page") {
            int id = 0;
            if (!integer("id", id, true)) return bad("id");
            auto it = byKey.find("file");
            if (it == byKey.end() || it->second->value.empty()) return bad("file");
            // Applied to every page line, including those whose file is not used below.
            if (auto problem = pageFileProblem(it->second->value)) return fail(*problem);
            // Only page 0 supplies the atlas. A descriptor with other pages alone leaves the file
            // name empty and is refused at the end as having no page line.
            if (id == 0) font.file = it->second->value;
            sawPage = true;
        } else if (tag == "chars") {
            if (!integer("count", declaredChars, true)) return bad("count");
        } else if (tag == "char") {
            Glyph g;
            for (auto [key, out] : {std::pair{"id", &g.id},
                                    {"x", &g.x},
                                    {"y", &g.y},
                                    {"width", &g.width},
                                    {"height", &g.height},
                                    {"xoffset", &g.xoffset},
                                    {"yoffset", &g.yoffset},
                                    {"xadvance", &g.xadvance}})
                if (!integer(key, *out, true)) return bad(key);
            if (!integer("page", g.page, false)) return bad("page");
            if (!integer("chnl", g.chnl, false)) return bad("chnl");
            if (auto it = byKey.find("letter"); it != byKey.end()) g.letter = it->second->value;
            // Must precede the tests below, which need the atlas size. On a 512-wide atlas a glyph
            // at x 500 fits with width 12, since 512 - 500 is 12, and is refused with width 13.
            // The negative tests come first there, so the subtraction never has a negative x to
            // take away.
            if (!sawCommon) return fail("char record before the common line");
            // Compared by subtraction: x + width could pass the largest int and wrap round.
            if (g.width < 0 || g.height < 0 || g.x < 0 || g.y < 0 || g.width > font.scaleW - g.x ||
                g.height > font.scaleH - g.y)
                return fail("glyph " + std::to_string(g.id) + " lies outside the atlas");
            for (auto [key, value] : {std::pair{"xoffset", g.xoffset},
                                      {"yoffset", g.yoffset},
                                      {"xadvance", g.xadvance}})
                if (auto problem = outOfProportion(key, value))
                    return fail("glyph " + std::to_string(g.id) + ": " + *problem);
            // emplace leaves an existing entry alone and reports false, which is how a repeated id
            // is noticed.
            if (!font.glyphs.emplace(g.id, g).second)
                return fail("glyph " + std::to_string(g.id) + " is listed twice");
        } else if (tag == "kernings") {
            // the count line; entries follow
        } else if (tag == "kerning") {
            int first = 0, second = 0, amount = 0;
            if (!integer("first", first, true)) return bad("first");
            if (!integer("second", second, true)) return bad("second");
            if (!integer("amount", amount, true)) return bad("amount");
            if (!sawCommon) return fail("kerning record before the common line");
            if (auto problem = outOfProportion("amount", amount)) return fail(*problem);
            // Unlike a glyph, a repeated pair is accepted and the later amount replaces the
            // earlier one. Nor do the two codes have to belong to listed glyphs.
            font.kernings[{first, second}] = amount;
        } else {
            // A misspelt or unsupported tag refuses the whole font instead of silently losing its
            // data.
            return fail("unknown record '" + tag + "'");
        }
        if (end == text.size()) break;
    }
    lineNumber = 0;
    if (!sawInfo) return fail("no info line");
    if (!sawCommon) return fail("no common line");
    if (!sawPage || font.file.empty()) return fail("no page line");
    // Repeated ids were refused above, so the map's size equals the number of char records. A
    // mismatch therefore points to a file that was cut short or edited by hand.
    if (declaredChars >= 0 && declaredChars != static_cast<int>(font.glyphs.size()))
        return fail("chars count is " + std::to_string(declaredChars) + " but " +
                    std::to_string(font.glyphs.size()) + " glyphs are listed");
    return font;
}

Text::Text(std::shared_ptr<const TextStyle> style, std::string text, double spacing,
           TextOptions options)
    : DisplayObject(NodeKind::Text),
      style_(std::move(style)),
      text_(std::move(text)),
      spacing_(spacing),
      options_(options) {
    // Without a tint in the options the node keeps the one its base class gave it.
    if (options_.tint) tint = *options_.tint;
    layout();
}

// Setting the same text again costs one comparison and leaves the quads as they are, so a caller
// may do it every frame.
void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layout();
}

const std::string& Text::styleName() const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. atlas() does the same.
    static const std::string none;
    return style_ ? style_->name : none;
}

const std::string& Text::atlas() const {
    static const std::string none;
    return style_ ? style_->atlas : none;
}

int Text::atlasRows() const {
    return style_ ? style_->atlasRows : 0;
}

// Works in two passes. The first places each line's glyphs from x 0 and measures its width; the
// second moves the lines into position, which has to wait because alignment depends on the widest
// line.
void Text::layout() {
    quads_.clear();
    width_ = height_ = 0;
    bounds_ = Bounds::none();
    // A node without a style stays valid but has no quads, no size and no bounds.
    if (!style_) return;
    const FontDescriptor& font = *style_->font;
    const double s = style_->scale;

    struct Line {
        std::vector<GlyphQuad> quads;
        double width = 0;
    };
    std::vector<Line> lines(1);
    // -1 says that no glyph has been placed on this line yet, so its first glyph gets neither
    // kerning nor spacing.
    int previous = -1;
    // Each byte is one character code. Read as unsigned, codes from 128 up stay positive; as
    // negative numbers they would miss their glyphs and clash with the -1 above.
    for (unsigned char ch : text_) {
        if (ch == '|') {
            // The bar is a line break and is never drawn. "A||B" makes three lines, the middle one
            // empty but still counted in the height.
            lines.emplace_back();
            previous = -1;
            continue;
        }
        const Glyph* g = font.glyph(ch);
        // previous is left alone, so the neighbours of a skipped character are kerned as if they
        // stood side by side.
        if (g == nullptr) continue;  // a character without a glyph is skipped
        Line& line = lines.back();
        double pen = line.width;
        // Kerning is in font units and is scaled, while spacing_ is added as it is. At scale 0.5,
        // after an advance of 10, a kerning of -2 and a spacing of 1 put the pen at 5 - 1 + 1 = 5.
        if (previous >= 0) pen += font.kerning(previous, ch) * s + spacing_;
        // A glyph without area, as a space often is, adds no quad but still moves the pen by its
        // advance.
        if (g->width > 0 && g->height > 0) {
            const double left = pen + g->xoffset * s;
            const double top = g->yoffset * s;
            // The first rectangle is in atlas pixels and unscaled; the second is where the glyph
            // goes, scaled and relative to the line's own start.
            line.quads.push_back(
                {{double(g->x), double(g->y), double(g->x + g->width), double(g->y + g->height)},
                 {left, top, left + g->width * s, top + g->height * s}});
        }
        line.width = pen + g->xadvance * s;
        previous = ch;
    }

    for (const Line& line : lines)
        width_ = std::max(width_, line.width);
    const double lineHeight = font.lineHeight * s;
    height_ = lineHeight * static_cast<double>(lines.size());
    // The origin decides which edge of the text block sits at the node's x: a block 100 wide
    // starts at 0, -50 or -100.
    const double originX = options_.origin == TextAlign::Left     ? 0
                           : options_.origin == TextAlign::Center ? -width_ / 2
                                                                  : -width_;
    // Vertically the block is centred on the node's y, whatever the options say.
    const double top = -height_ / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // The room this line leaves beside the widest one. With widths 100 and 60 the slack is 40,
        // so a centred flow moves the short line by 20; with a centred origin too it begins at -50
        // + 20 = -30 and ends at 30.
        const double slack = width_ - line.width;
        const double flowX = options_.flow == TextAlign::Left     ? 0
                             : options_.flow == TextAlign::Center ? slack / 2
                                                                  : slack;
        const double dx = originX + flowX;
        const double dy = top + lineHeight * static_cast<double>(i);
        for (GlyphQuad q : line.quads) {
            q.dest = {q.dest.xMin + dx, q.dest.yMin + dy, q.dest.xMax + dx, q.dest.yMax + dy};
            quads_.push_back(q);
        }
    }
    // The box is the layout box (advances and line heights), so an empty line still has a place.
    bounds_ = {originX, top, originX + width_, top + height_};
}

Status TextStyles::registerStyle(const std::string& name, const std::string& descriptorFile,
                                 double scale) {
    std::shared_ptr<const FontDescriptor> font;
    // The cache key is the path exactly as written, and styles that differ in name or scale share
    // one parsed font. A read or parse that fails stores nothing, so a later call tries again.
    if (auto it = loaded_.find(descriptorFile); it != loaded_.end()) {
        font = it->second;
    } else {
        // The fallback for when no file system was supplied. It has to live in this scope because
        // files may refer to it.
        RealFileSystem real;
        FileSystem& files = files_ != nullptr ? *files_ : real;
        const auto text = files.readFile(descriptorFile, kMaxFontDescriptorBytes);
        if (!text) return text.error();
        auto parsed = parseFontDescriptor(*text, descriptorFile);
        if (!parsed) return parsed.error();
        font = std::make_shared<const FontDescriptor>(std::move(parsed).value());
        loaded_[descriptorFile] = font;
    }
    // The page file is relative to the descriptor: "fonts/a.fnt" naming "./a.png" gives
    // "fonts/a.png".
    const auto dir = std::filesystem::path(descriptorFile).parent_path();
    return registerStyle(name, font, (dir / font->file).lexically_normal().string(), scale);
}

Status TextStyles::registerStyle(const std::string& name,
                                 std::shared_ptr<const FontDescriptor> font, std::string atlas,
                                 double scale) {
    if (!font) return Status::error("style " + name + ": no font");
    // Registering a name again replaces the style but keeps its original place in the order.
    if (!styles_.count(name)) order_.push_back(name);
    // Measured here because font is moved into the style below and is null afterwards.
    const int rows = font->rowsUsed();
    // Puts a new object in the map instead of changing the old one, so text nodes already made
    // keep the style they were built with.
    styles_[name] = std::make_shared<const TextStyle>(
        TextStyle{name, std::move(font), std::move(atlas), scale, rows});
    return Status::ok();
}

std::shared_ptr<const TextStyle> TextStyles::find(const std::string& name) const {
    auto it = styles_.find(name);
    return it == styles_.end() ? nullptr : it->second;
}

std::vector<std::string> TextStyles::names() const {
    return order_;
}

// Always returns a node and adds it to parent. An unknown style gives one that shows nothing, and
// the error reaches the caller only through problem, which is left untouched on success.
std::shared_ptr<Text> TextStyles::create(Group& parent, const std::string& style, double x,
                                         double y, std::string text, double spacing,
                                         TextOptions options, Status* problem) const {
    auto found = find(style);
    // Has to come before found is moved into the node, which would leave it null in every case.
    if (!found && problem != nullptr)
        *problem = Status::error("unknown text style '" + style + "'");
    auto node = std::make_shared<Text>(std::move(found), std::move(text), spacing, options);
    node->x = x;
    node->y = y;
    parent.insert(node);
    return node;
}

}  // namespace tessary::platform
