// The font descriptor parser on arbitrary text: it reads the text or refuses it naming the file
// and line, every glyph it keeps lies inside the atlas, the atlas stays beside the descriptor,
// and laying out text with what it read is harmless.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/text.h"
#include "tests/fuzz/check.h"

using tessary::platform::FontDescriptor;
using tessary::platform::Status;

namespace {

// A relative path with no ".." in it, whichever separator it uses.
bool staysBeside(const std::string& file) {
    if (file.empty() || file.front() == '/' || file.front() == '\\') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = file.find_first_of("/\\", start);
        if (file.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = tessary::platform::parseFontDescriptor(text, "fuzz.fnt");
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().isOk());
        FUZZ_CHECK(parsed.error().message().rfind("fuzz.fnt:", 0) == 0);
        return 0;
    }
    auto font = std::make_shared<const FontDescriptor>(std::move(parsed).value());
    FUZZ_CHECK(font->lineHeight > 0 && font->scaleW > 0 && font->scaleH > 0);
    FUZZ_CHECK(staysBeside(font->file));
    for (const auto& [id, g] : font->glyphs) {
        FUZZ_CHECK(id == g.id);
        FUZZ_CHECK(g.x >= 0 && g.y >= 0 && g.width >= 0 && g.height >= 0);
        FUZZ_CHECK(g.width <= font->scaleW - g.x && g.height <= font->scaleH - g.y);
    }
    // The rows a texture of the atlas is cut to lie inside the atlas.
    FUZZ_CHECK(font->rowsUsed() >= 0 && font->rowsUsed() <= font->scaleH);

    // Every byte value, line breaks and kerning pairs included, through the layout.
    auto style = std::make_shared<const tessary::platform::TextStyle>(
        tessary::platform::TextStyle{"fuzz", font, "fuzz.png", 0.5, font->rowsUsed()});
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    tessary::platform::Text laidOut(style, all, 1.5, {});
    for (const auto& quad : laidOut.quads()) {
        FUZZ_CHECK(quad.source.xMin >= 0 && quad.source.xMax <= font->scaleW);
        FUZZ_CHECK(quad.source.yMin >= 0 && quad.source.yMax <= font->scaleH);
    }
    laidOut.setText(std::string(text.substr(0, 64)));
    return 0;
}
