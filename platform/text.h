#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/result.h"
#include "platform/status.h"

namespace tessary::platform {

class FileSystem;

// One glyph record of a BMFont text descriptor, in atlas pixels.
struct Glyph {
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    int page = 0;
    int chnl = 0;
    std::string letter;
};

// A parsed BMFont text descriptor: the info, common and page lines, glyphs and kernings.
struct FontDescriptor {
    std::string face;
    int size = 0;
    int bold = 0;
    int italic = 0;
    std::string charset;
    int unicode = 0;
    int stretchH = 100;
    int smooth = 0;
    int aa = 0;
    std::vector<int> padding;
    std::vector<int> spacing;
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0;
    int scaleH = 0;
    int pages = 0;
    int packed = 0;
    std::string file;  // the atlas, as named in the page line
    std::map<int, Glyph> glyphs;
    std::map<std::pair<int, int>, int> kernings;

    const Glyph* glyph(int code) const;
    int kerning(int first, int second) const;
    // How many rows of the atlas, from the top, hold glyphs: the bottom edge of the lowest one
    // (0 when no glyph has pixels). Every glyph counts, whatever its page: text draws them all
    // from the one atlas.
    int rowsUsed() const;
};

// Parses descriptor text; `source` names it in error messages ("FontWhite.fnt:12: ...").
Result<FontDescriptor> parseFontDescriptor(std::string_view text, const std::string& source);

enum class TextAlign { Left, Center, Right };

struct TextOptions {
    TextAlign origin = TextAlign::Center;  // which point of the text lies at x
    TextAlign flow = TextAlign::Left;      // how the lines of several align with one another
    std::optional<Color> tint;
};

// A registered style: a descriptor, its atlas and the factor from atlas pixels to content units.
struct TextStyle {
    std::string name;
    std::shared_ptr<const FontDescriptor> font;
    std::string atlas;  // image path of the atlas
    double scale = 1;
    int atlasRows = 0;  // the font's rowsUsed(), kept: it is asked at every draw
};

// One glyph as drawn: a piece of the atlas placed in the text's own coordinates.
struct GlyphQuad {
    Bounds source;  // atlas pixels
    Bounds dest;    // the text's coordinates, content units before its scale
};

// A bitmap text; "|" starts a new line.
class Text : public DisplayObject {
  public:
    Text(std::shared_ptr<const TextStyle> style, std::string text, double spacing,
         TextOptions options);

    void setText(std::string text);
    void setText(std::int64_t number) { setText(std::to_string(number)); }
    const std::string& text() const { return text_; }
    // The widest line, in content units, before the object's own scale.
    double width() const { return width_; }
    double height() const { return height_; }
    const std::string& styleName() const;
    const std::string& atlas() const;
    // The rows of the atlas, from the top, that the style's glyphs use (0 without a style).
    int atlasRows() const;
    const std::vector<GlyphQuad>& quads() const { return quads_; }

    Bounds localBounds() const override { return bounds_; }

  private:
    void layout();

    std::shared_ptr<const TextStyle> style_;  // null for an unknown style: draws nothing
    std::string text_;
    double spacing_;
    TextOptions options_;
    std::vector<GlyphQuad> quads_;
    double width_ = 0;
    double height_ = 0;
    Bounds bounds_ = Bounds::none();
};

// The registry of named styles. Fonts are read through a loader so that tests can feed text.
class TextStyles {
  public:
    // Descriptor files are read through `files` from now on (the real file system until then);
    // it must outlive this registry.
    void readThrough(FileSystem& files) { files_ = &files; }
    // Registers `name` on the descriptor file (its atlas is the page file beside it).
    Status registerStyle(const std::string& name, const std::string& descriptorFile, double scale);
    Status registerStyle(const std::string& name, std::shared_ptr<const FontDescriptor> font,
                         std::string atlas, double scale);
    std::shared_ptr<const TextStyle> find(const std::string& name) const;
    std::vector<std::string> names() const;

    // Creates a text in `parent`. An unknown style gives an empty text and an error in `problem`.
    std::shared_ptr<Text> create(Group& parent, const std::string& style, double x, double y,
                                 std::string text, double spacing, TextOptions options = {},
                                 Status* problem = nullptr) const;

  private:
    std::map<std::string, std::shared_ptr<const TextStyle>> styles_;
    std::map<std::string, std::shared_ptr<const FontDescriptor>> loaded_;  // by descriptor path
    std::vector<std::string> order_;
    FileSystem* files_ = nullptr;  // not owned
};

}  // namespace tessary::platform
