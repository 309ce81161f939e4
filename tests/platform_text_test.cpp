// Bitmap text: reading BMFont text descriptors (and refusing broken ones clearly), and laying out
// texts: origin, line flow, spacing, kerning, "|" line breaks, width and changing the text.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/memory_files.h"
#include "platform/text.h"
#include "tests/files.h"

namespace tessary {
namespace {

using platform::FontDescriptor;
using platform::Group;
using platform::Status;
using platform::Text;
using platform::TextAlign;
using platform::TextOptions;
using platform::TextStyles;
using testing::readFile;

// A tiny font: line height 20, the space, a double quote, A (advance 10), B (7), V (9), the
// minus sign and the digits (6 each), and one kerning pair: A then V closer by 3.
std::string tinyDescriptor() {
    // The declared count must match the records that follow, since the parser refuses a descriptor
    // whose "chars count" differs from the glyphs listed. Here 16 is the five written out by hand
    // (space, quote, A, B, V) plus the eleven from the loop below, so adding a glyph means raising
    // the count here and in the tests that expect 16.
    std::ostringstream out;
    out << "info face=\"Tiny Test\" size=10 bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 "
           "smooth=1 aa=1 padding=1,2,3,4 spacing=2,2\n"
        << "common lineHeight=20 base=16 scaleW=256 scaleH=128 pages=1 packed=0\n"
        << "page id=0 file=\"tiny.png\"\n"
        << "chars count=16\n"
        << "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=0     "
           "xadvance=5     page=0  chnl=0  letter=\"space\"\n"
        << "char id=34 x=100 y=0 width=4 height=6 xoffset=1 yoffset=1 xadvance=6 page=0 chnl=0 "
           "letter=\"\"\"\n"
        << "char id=65 x=0 y=20 width=8 height=12 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=0 "
           "letter=\"A\"\n"
        << "char id=66 x=10 y=20 width=6 height=12 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=0 "
           "letter=\"B\"\n"
        << "char id=86 x=20 y=20 width=8 height=12 xoffset=-1 yoffset=2 xadvance=9 page=0 chnl=0 "
           "letter=\"V\"\n";
    // The minus sign and the ten digits share one shape and stand in a row 6 pixels apart from
    // x=40. The last, at index 10, starts at 100 and ends at 104, inside the 256 wide atlas.
    const std::string digits = "-0123456789";
    // The cast to int makes the stream write the character code, as in id=48 for '0'. Without it
    // the character itself would be written where a number is expected.
    for (std::size_t i = 0; i < digits.size(); ++i)
        out << "char id=" << int(digits[i]) << " x=" << 40 + 6 * i
            << " y=40 width=4 height=10 xoffset=1 yoffset=4 xadvance=6 page=0 chnl=0 letter=\""
            << digits[i] << "\"\n";
    // This single pair is listed in one direction only, which lets the tests tell "AV" from "VA".
    out << "kernings count=1\n"
        << "kerning first=65 second=86 amount=-3\n";
    return out.str();
}

// Parses a text that is expected to be valid. A refusal is recorded with ADD_FAILURE, which does
// not leave the function, because the fatal ASSERT macros cannot be used in a function that
// returns a value. The caller then carries on with an empty descriptor, and its own checks may
// fail as well; the first message reported is the cause.
FontDescriptor parseOk(const std::string& text, const std::string& source = "tiny.fnt") {
    auto parsed = platform::parseFontDescriptor(text, source);
    if (!parsed) {
        ADD_FAILURE() << parsed.error().message();
        return {};
    }
    return std::move(parsed).value();
}

// Parses a text that is expected to be refused and returns the message. If the parser accepts it,
// the fixed text at the end comes back instead, so that the caller's comparison fails with a
// readable reason and nobody asks a successful result for its error.
std::string parseError(const std::string& text, const std::string& source) {
    auto parsed = platform::parseFontDescriptor(text, source);
    if (!parsed) {
        EXPECT_FALSE(parsed.error().isOk());
        return parsed.error().message();
    }
    return "(parsed without error)";
}

// Reads one value of each kind from the tiny font: quoted text, an empty quoted text, plain and
// negative numbers, comma lists, glyph records and the kerning pair.
TEST(TextDescriptor, ReadsInfoCommonPageCharsAndKernings) {
    const FontDescriptor font = parseOk(tinyDescriptor());
    EXPECT_EQ(font.face, "Tiny Test");
    EXPECT_EQ(font.size, 10);
    EXPECT_EQ(font.charset, "");
    EXPECT_EQ(font.stretchH, 100);
    EXPECT_EQ(font.smooth, 1);
    EXPECT_EQ(font.aa, 1);
    // A comma list keeps the order in which it is written, and its four distinct numbers would
    // show a swap.
    EXPECT_EQ(font.padding, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(font.spacing, (std::vector<int>{2, 2}));
    EXPECT_EQ(font.lineHeight, 20);
    EXPECT_EQ(font.base, 16);
    EXPECT_EQ(font.scaleW, 256);
    EXPECT_EQ(font.scaleH, 128);
    EXPECT_EQ(font.pages, 1);
    EXPECT_EQ(font.file, "tiny.png");
    EXPECT_EQ(font.glyphs.size(), 16U);

    const platform::Glyph* v = font.glyph('V');
    // Fatal on purpose: the lines below dereference the pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x, 20);
    EXPECT_EQ(v->y, 20);
    EXPECT_EQ(v->width, 8);
    EXPECT_EQ(v->height, 12);
    EXPECT_EQ(v->xoffset, -1);  // negative offsets are read as such
    EXPECT_EQ(v->yoffset, 2);
    EXPECT_EQ(v->xadvance, 9);
    EXPECT_EQ(v->letter, "V");
    // The space is named in words; the quote glyph's letter is a quote inside quotes.
    EXPECT_EQ(font.glyph(' ')->letter, "space");
    EXPECT_EQ(font.glyph(' ')->xadvance, 5);  // runs of blanks between fields are fine
    EXPECT_EQ(font.glyph('"')->letter, "\"");
    EXPECT_EQ(font.glyph('"')->xadvance, 6);
    // A code without a glyph gives a null pointer, not an empty glyph.
    EXPECT_EQ(font.glyph('x'), nullptr);

    // The lookup takes the left character first, as the record's first and second do.
    EXPECT_EQ(font.kerning('A', 'V'), -3);
    EXPECT_EQ(font.kerning('V', 'A'), 0);  // pairs are ordered
}

TEST(TextDescriptor, AcceptsCrlfLineEndsAByteOrderMarkAndBlankLines) {
    std::string text = tinyDescriptor();
    // These three bytes are the UTF-8 byte order mark. They stand directly before "info", so a
    // parser that kept them would see an unknown record name on the first line.
    std::string crlf = "\xEF\xBB\xBF";
    for (char ch : text) {
        if (ch == '\n')
            crlf += "\r\n\r\n";  // every record followed by an empty line
        else
            crlf += ch;
    }
    const FontDescriptor font = parseOk(crlf);
    EXPECT_EQ(font.face, "Tiny Test");
    EXPECT_EQ(font.glyphs.size(), 16U);
    EXPECT_EQ(font.glyph('A')->letter, "A");  // no stray carriage return in the last field
    // The amount is the last field of its record and so is followed directly by the carriage
    // return. It still has to read as a whole number.
    EXPECT_EQ(font.kerning('A', 'V'), -3);
}

// A minimal valid head; the case's own lines start at line 4.
const std::string kInfoCommon =
    "info face=\"T\" size=10\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n";
const std::string kHead = kInfoCommon + "page id=0 file=\"t.png\"\n";
const std::string kGlyphA =
    "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=0\n";

// One refused descriptor. The message is compared in full, so rewording an error in the parser
// means changing it here too.
struct BrokenCase {
    const char* name;
    std::string text;
    std::string message;  // the whole message, file and line first
};

// GoogleTest prints a parameter through this operator when it is found beside the type. The suite
// below passes no name generator, so its tests are numbered, and this is what shows which case a
// number stands for.
std::ostream& operator<<(std::ostream& out, const BrokenCase& c) {
    return out << c.name;
}

class TextBrokenDescriptor : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(TextBrokenDescriptor, IsRefusedNamingFileAndLine) {
    const BrokenCase& c = GetParam();
    EXPECT_EQ(parseError(c.text, "fonts/t.fnt"), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Records, TextBrokenDescriptor,
    ::testing::Values(
        BrokenCase{"UnknownRecord", kHead + "glyph id=65\n",
                   "fonts/t.fnt:4: unknown record 'glyph'"},
        BrokenCase{"NumberThatIsNot", "info face=\"T\" size=big\n",
                   "fonts/t.fnt:1: bad or missing size"},
        BrokenCase{"MissingField", kHead + "char id=65 x=0 y=0 width=4 height=4 xoffset=0\n",
                   "fonts/t.fnt:4: bad or missing yoffset"},
        BrokenCase{"EmptyValue", kHead + "char id=65 x= y=0\n", "fonts/t.fnt:4: bad or missing x"},
        BrokenCase{"NumberTooLarge",
                   kHead + "char id=65 x=99999999999 y=0 width=4 height=4 xoffset=0 yoffset=0 "
                           "xadvance=5\n",
                   "fonts/t.fnt:4: bad or missing x"},
        BrokenCase{"UnterminatedQuote", kHead + "char id=65 letter=\"A\n",
                   "fonts/t.fnt:4: cannot read the fields of this line"},
        BrokenCase{"KeyWithoutValue", kHead + "char id 65\n",
                   "fonts/t.fnt:4: cannot read the fields of this line"},
        BrokenCase{"BadList", "info face=\"T\" size=10 padding=1,x,0,0\n",
                   "fonts/t.fnt:1: bad or missing padding"},
        BrokenCase{"GlyphOutsideTheAtlas",
                   kHead + "char id=65 x=62 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5\n",
                   "fonts/t.fnt:4: glyph 65 lies outside the atlas"},
        // A corner past the largest int must not wrap round into the atlas.
        BrokenCase{"GlyphCornerOverflows",
                   kHead + "char id=65 x=2147483647 y=0 width=1 height=4 xoffset=0 yoffset=0 "
                           "xadvance=5\n",
                   "fonts/t.fnt:4: glyph 65 lies outside the atlas"},
        BrokenCase{"NegativeSize",
                   kHead + "char id=65 x=4 y=0 width=-4 height=4 xoffset=0 yoffset=0 xadvance=5\n",
                   "fonts/t.fnt:4: glyph 65 lies outside the atlas"},
        BrokenCase{"GlyphTwice", kHead + kGlyphA + kGlyphA,
                   "fonts/t.fnt:5: glyph 65 is listed twice"},
        BrokenCase{"CharBeforeCommon", "info face=\"T\" size=10\n" + kGlyphA,
                   "fonts/t.fnt:2: char record before the common line"},
        BrokenCase{"ZeroLineHeight",
                   "info face=\"T\" size=10\ncommon lineHeight=0 base=0 scaleW=64 scaleH=64 "
                   "pages=1\n",
                   "fonts/t.fnt:2: lineHeight, scaleW and scaleH must be positive"},
        BrokenCase{"KerningWithoutAmount", kHead + "kerning first=65 second=66\n",
                   "fonts/t.fnt:4: bad or missing amount"},
        // Distances beyond the atlas's width and height together throw text off the screen.
        BrokenCase{"LineHeightOutOfProportion",
                   "info face=\"T\" size=10\ncommon lineHeight=2147483647 base=16 scaleW=64 "
                   "scaleH=64 pages=1\n",
                   "fonts/t.fnt:2: lineHeight 2147483647 is out of proportion to the 64x64 atlas"},
        BrokenCase{"BaseOutOfProportion",
                   "info face=\"T\" size=10\ncommon lineHeight=20 base=-129 scaleW=64 "
                   "scaleH=64 pages=1\n",
                   "fonts/t.fnt:2: base -129 is out of proportion to the 64x64 atlas"},
        BrokenCase{"AdvanceOutOfProportion",
                   kHead + "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 "
                           "xadvance=2147483647\n",
                   "fonts/t.fnt:4: glyph 65: xadvance 2147483647 is out of proportion to the "
                   "64x64 atlas"},
        BrokenCase{"OffsetOutOfProportion",
                   kHead + "char id=65 x=0 y=0 width=4 height=4 xoffset=-200 yoffset=0 "
                           "xadvance=5\n",
                   "fonts/t.fnt:4: glyph 65: xoffset -200 is out of proportion to the 64x64 atlas"},
        BrokenCase{"KerningOutOfProportion", kHead + "kerning first=65 second=66 amount=129\n",
                   "fonts/t.fnt:4: amount 129 is out of proportion to the 64x64 atlas"},
        BrokenCase{"KerningBeforeCommon",
                   "info face=\"T\" size=10\nkerning first=65 second=66 amount=-1\n",
                   "fonts/t.fnt:2: kerning record before the common line"},
        // A smaller atlas after the glyphs would leave them outside it.
        BrokenCase{"SecondCommonLine",
                   kHead + kGlyphA + "common lineHeight=20 base=16 scaleW=2 scaleH=2 pages=1\n",
                   "fonts/t.fnt:5: the common line is given twice"},
        // Blank lines and carriage returns still count as the lines a person sees.
        BrokenCase{"LinesCountedThroughBlanks", kHead + "\n\r\n  \n" + kGlyphA + "bogus\n",
                   "fonts/t.fnt:8: unknown record 'bogus'"},
        BrokenCase{"Junk", std::string("\x01\x02 =\"\n", 6),
                   "fonts/t.fnt:1: cannot read the fields of this line"},
        // The atlas is read from beside the descriptor and nowhere else.
        BrokenCase{"PageFileClimbsOut", kInfoCommon + "page id=0 file=\"../../../../etc/passwd\"\n",
                   "fonts/t.fnt:3: page file '../../../../etc/passwd' climbs out of the font's "
                   "folder with '..'"},
        BrokenCase{"PageFileClimbsOutHalfway", kInfoCommon + "page id=0 file=art/../../t.png\n",
                   "fonts/t.fnt:3: page file 'art/../../t.png' climbs out of the font's folder "
                   "with '..'"},
        BrokenCase{"PageFileClimbsOutWindowsStyle", kInfoCommon + "page id=0 file=\"..\\t.png\"\n",
                   "fonts/t.fnt:3: page file '..\\t.png' climbs out of the font's folder with "
                   "'..'"},
        BrokenCase{"PageFileIsAbsolute", kInfoCommon + "page id=0 file=\"/etc/passwd\"\n",
                   "fonts/t.fnt:3: page file '/etc/passwd' is an absolute path; the atlas must "
                   "lie beside the font"},
        BrokenCase{"PageFileHasADrive", kInfoCommon + "page id=0 file=\"C:\\fonts\\t.png\"\n",
                   "fonts/t.fnt:3: page file 'C:\\fonts\\t.png' is an absolute path; the atlas "
                   "must lie beside the font"},
        // A page the game never draws from is still a path the font names.
        BrokenCase{"LaterPageClimbsOut", kHead + "page id=1 file=\"../t.png\"\n",
                   "fonts/t.fnt:4: page file '../t.png' climbs out of the font's folder with "
                   "'..'"}));

// The counterpart of the refused page files above. Two dots are refused when they form a whole
// step of the path; as part of a name, as in "..t.png" or "t..png", they are ordinary characters,
// and so is a folder called "...".
TEST(TextDescriptor, PageFilesBesideOrBelowTheFontAreKept) {
    for (const char* file :
         {"t.png", "./t.png", "atlas/t.png", "..t.png", "t..png", "a/.../t.png"}) {
        SCOPED_TRACE(file);
        const FontDescriptor font =
            parseOk(kInfoCommon + "page id=0 file=\"" + file + "\"\n", "fonts/t.fnt");
        // The name is kept as written: "./t.png" is not shortened to "t.png".
        EXPECT_EQ(font.file, file);
    }
}

// These faults belong to the file as a whole and not to one record, so the test asks for the file
// name at the start and the reason somewhere after it, without fixing a line number.
TEST(TextDescriptor, MissingPartsAreNamedWithTheFile) {
    struct Case {
        const char* name;
        std::string text;
        std::string what;
    };
    // Each text adds the part that the one before lacked, so the complaint moves on from info to
    // common to page. The last has all three but announces two glyphs and lists one.
    for (const Case& c : {Case{"empty", "", "no info line"},
                          Case{"no common", "info face=\"T\" size=10\n", "no common line"},
                          Case{"no page",
                               "info face=\"T\" size=10\ncommon lineHeight=20 base=16 scaleW=64 "
                               "scaleH=64 pages=1\n",
                               "no page line"},
                          Case{"wrong count", kHead + "chars count=2\n" + kGlyphA,
                               "chars count is 2 but 1 glyphs are listed"}}) {
        SCOPED_TRACE(c.name);
        const std::string message = parseError(c.text, "fonts/t.fnt");
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(message.rfind("fonts/t.fnt:", 0), 0U) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
    }
}

TEST(TextDescriptor, EveryTruncationIsReadOrRefusedWithoutHarm) {
    // A file cut short anywhere (a half-written download) never crashes the parser.
    const std::string text = tinyDescriptor();
    // The upper bound is included, so the run goes from the empty text to the complete one.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        // The view is cut without copying, so the rest of the descriptor still lies in memory
        // right behind its end. The parser has to go by the length of the view and cannot count on
        // a terminating zero.
        auto parsed = platform::parseFontDescriptor(std::string_view(text).substr(0, n), "cut.fnt");
        if (!parsed) {
            // A cut text may still be a valid descriptor, so success is accepted too. What is
            // fixed is that a refusal names the file. The number streamed on failure is the length
            // at which it happened.
            ASSERT_EQ(parsed.error().message().rfind("cut.fnt:", 0), 0U)
                << n << ": " << parsed.error().message();
        }
    }
}

// Checks the font files in the source folder itself, so a font exported again with missing
// characters, another atlas size or another image name fails here.
TEST(TextDescriptor, ShippedDescriptorsCoverPrintableAscii) {
    for (const char* name : {"FontWhite", "CubanoWhite", "CubanoGrey"}) {
        SCOPED_TRACE(name);
        const std::string text =
            readFile(std::filesystem::path(TESSARY_SOURCE_DIR) / (std::string(name) + ".fnt"));
        // An empty text would be refused by the parser anyway; stopping here tells a file that was
        // not read from one that is malformed.
        ASSERT_FALSE(text.empty());
        const FontDescriptor font = parseOk(text, std::string(name) + ".fnt");
        EXPECT_EQ(font.file, std::string(name) + ".png");
        EXPECT_EQ(font.scaleW, 2048);
        EXPECT_EQ(font.scaleH, 1024);
        // Codes 32 to 126 are 126 - 32 + 1 = 95 characters. Together with the loop below, which
        // finds each of them, this also rules out glyphs beyond that range.
        EXPECT_EQ(font.glyphs.size(), 95U);
        for (int code = 32; code <= 126; ++code) {
            const platform::Glyph* g = font.glyph(code);
            ASSERT_NE(g, nullptr) << code;
            // The space is spelled out as a word; the other glyphs carry the character itself as
            // their letter.
            EXPECT_EQ(g->letter, code == 32 ? std::string("space") : std::string(1, char(code)))
                << code;
            EXPECT_GT(g->xadvance, 0) << code;
        }
        // The match keeps iterators into the searched string, so that string has to be a named
        // variable that lives as long as the match is read.
        std::smatch declared;
        ASSERT_TRUE(std::regex_search(text, declared, std::regex("kernings count=(\\d+)")));
        // The parsed pairs are held against the count in the file's own text, so a pair lost on
        // the way shows up.
        EXPECT_EQ(font.kernings.size(), std::stoul(declared[1].str()));
    }
}

// Layout on the tiny font at a style scale of 1 unless a case says otherwise.
class TextLayout : public ::testing::Test {
  protected:
    // Both styles share one parsed descriptor and differ in their scale alone. A fatal failure
    // here keeps GoogleTest from running the test body, so the tests can rely on both styles being
    // registered.
    void SetUp() override {
        font = std::make_shared<const FontDescriptor>(parseOk(tinyDescriptor()));
        ASSERT_TRUE(styles.registerStyle("tiny", font, "fonts/tiny.png", 1).isOk());
        ASSERT_TRUE(styles.registerStyle("tiny2", font, "fonts/tiny.png", 2).isOk());
    }
    // Creates a text at (100, 50) under the root and fails the test if the style reports a
    // problem. Quads and local bounds are relative to that position, so the tests see it in
    // contentBounds only.
    std::shared_ptr<Text> make(const std::string& text, double spacing = 0,
                               TextOptions options = {}, const std::string& style = "tiny") {
        Status problem = Status::ok();
        auto node = styles.create(root, style, 100, 50, text, spacing, options, &problem);
        EXPECT_TRUE(problem.isOk()) << problem.message();
        return node;
    }
    // The left edge of each drawn glyph, in text order and relative to the text's own position. It
    // includes the glyph's xoffset, so it is not the pen position: an A drawn at pen 0 gives 1, a
    // V gives -1. Characters that draw nothing have no entry.
    static std::vector<double> lefts(const Text& text) {
        std::vector<double> out;
        for (const auto& q : text.quads())
            out.push_back(q.dest.xMin);
        return out;
    }

    std::shared_ptr<const FontDescriptor> font;
    TextStyles styles;
    Group root;
};

struct OriginCase {
    TextAlign origin;
    double left;  // where the layout box starts, relative to the text's x
};

// The same box of 17 by 20 is shifted sideways by the origin: Left spans 0 to 17, Center -8.5 to
// 8.5, Right -17 to 0. With Center the glyphs then begin at -7.5 and 1.5.
TEST_F(TextLayout, OriginPutsTheChosenPointOfTheTextAtItsPosition) {
    // "AB" is 10 + 7 = 17 wide; one line of 20, centred vertically on y.
    for (const OriginCase& c : {OriginCase{TextAlign::Left, 0}, OriginCase{TextAlign::Center, -8.5},
                                OriginCase{TextAlign::Right, -17}}) {
        SCOPED_TRACE(static_cast<int>(c.origin));
        auto text = make("AB", 0, {c.origin, TextAlign::Left, std::nullopt});
        EXPECT_DOUBLE_EQ(text->width(), 17);
        EXPECT_DOUBLE_EQ(text->height(), 20);
        const auto box = text->localBounds();
        EXPECT_DOUBLE_EQ(box.xMin, c.left);
        EXPECT_DOUBLE_EQ(box.xMax, c.left + 17);
        EXPECT_DOUBLE_EQ(box.yMin, -10);
        EXPECT_DOUBLE_EQ(box.yMax, 10);
        // A's glyph sits one pixel in and two down from its pen; B starts at A's advance.
        ASSERT_EQ(text->quads().size(), 2U);
        EXPECT_EQ(lefts(*text), (std::vector<double>{c.left + 1, c.left + 10}));
        EXPECT_DOUBLE_EQ(text->quads()[0].dest.yMin, -10 + 2);
        EXPECT_DOUBLE_EQ(text->quads()[0].dest.yMax, -10 + 2 + 12);
        // On screen it stands at (100, 50).
        const auto onScreen = text->contentBounds();
        EXPECT_DOUBLE_EQ(onScreen.xMin, 100 + c.left);
        EXPECT_DOUBLE_EQ(onScreen.yMin, 40);
    }
}

// Also shows the short form of the call, without options and without a place for the problem. Half
// of 17 lies on either side of x.
TEST_F(TextLayout, WithoutOptionsTheTextIsCentred) {
    auto text = styles.create(root, "tiny", 0, 0, "AB", 0);
    EXPECT_DOUBLE_EQ(text->localBounds().xMin, -8.5);
    EXPECT_DOUBLE_EQ(text->localBounds().xMax, 8.5);
}

// The source rectangle is the glyph's x and y with its width and height added: V runs from 20 to
// 20 + 8 and from 20 to 20 + 12. On the text side, B's advance of 7 puts the pen where V begins.
TEST_F(TextLayout, QuadsCutTheirGlyphsFromTheAtlas) {
    auto text = make("BV", 0, {TextAlign::Left, TextAlign::Left, std::nullopt});
    ASSERT_EQ(text->quads().size(), 2U);
    const auto& v = text->quads()[1].source;
    EXPECT_EQ(v.xMin, 20);
    EXPECT_EQ(v.yMin, 20);
    EXPECT_EQ(v.xMax, 28);
    EXPECT_EQ(v.yMax, 32);
    EXPECT_DOUBLE_EQ(text->quads()[1].dest.xMin, 7 - 1);  // V's negative offset
    EXPECT_EQ(text->atlas(), "fonts/tiny.png");
    EXPECT_EQ(text->styleName(), "tiny");
}

// One laid out line. The width counts advances, kerning and spacing, while the left edges also
// show each glyph's xoffset.
struct SpacingCase {
    const char* name;
    std::string text;
    double spacing;
    std::string style;
    double width;
    std::vector<double> lefts;  // of the drawn glyphs, origin LEFT
};

// In "AV" the pen moves 10 - 3 = 7 before V, whose offset of -1 puts its edge at 6, and the width
// is 7 + 9 = 16. A spacing of 3 moves both on by 3, to 9 and 19. At scale 2 they double to 12 and
// 32. The scaled case has no spacing, so it does not settle whether the style's scale applies to
// spacing.
TEST_F(TextLayout, SpacingAndKerningMoveThePenBetweenCharacters) {
    for (const SpacingCase& c : {
             SpacingCase{"plain", "AB", 0, "tiny", 17, {1, 10}},
             // Spacing goes between characters, not before the first or after the last.
             SpacingCase{"spaced", "AB", 3, "tiny", 20, {1, 13}},
             SpacingCase{"spaced single", "A", 3, "tiny", 10, {1}},
             // The A-V pair pulls V 3 closer; V-A has no entry.
             SpacingCase{"kerned pair", "AV", 0, "tiny", 16, {1, 6}},
             SpacingCase{"unkerned order", "VA", 0, "tiny", 19, {-1, 10}},
             SpacingCase{"kerning and spacing", "AV", 3, "tiny", 19, {1, 9}},
             SpacingCase{"kerning only between neighbours", "AAV", 0, "tiny", 26, {1, 11, 16}},
             // The space advances but draws nothing.
             SpacingCase{"space", "A B", 0, "tiny", 22, {1, 15}},
             // A character without a glyph is left out.
             SpacingCase{"unknown character", "A~B", 0, "tiny", 17, {1, 10}},
             // The style's scale multiplies the atlas metrics, kerning included.
             SpacingCase{"scaled", "AV", 0, "tiny2", 32, {2, 12}},
         }) {
        SCOPED_TRACE(c.name);
        auto text =
            make(c.text, c.spacing, {TextAlign::Left, TextAlign::Left, std::nullopt}, c.style);
        EXPECT_DOUBLE_EQ(text->width(), c.width);
        // Comparing doubles exactly works here because the expected edges are small whole numbers,
        // which a double holds without rounding.
        EXPECT_EQ(lefts(*text), c.lefts);
    }
}

// The first line fills the width, so the flow moves the second one alone: by nothing, by half of
// the 7 left over, or by all of it.
struct FlowCase {
    TextAlign flow;
    double secondLineLeft;  // pen start of the short second line
};

// Two lines of 20 make a height of 40 centred on y, so the first line starts at -20 and the second
// at 0. The origin stays Left throughout, which keeps the effect of the flow apart from that of
// the origin.
TEST_F(TextLayout, BarStartsANewLineAlignedByTheFlow) {
    // "AB|A": lines 17 and 10 wide; the second is 7 short.
    for (const FlowCase& c : {FlowCase{TextAlign::Left, 0}, FlowCase{TextAlign::Center, 3.5},
                              FlowCase{TextAlign::Right, 7}}) {
        SCOPED_TRACE(static_cast<int>(c.flow));
        auto text = make("AB|A", 0, {TextAlign::Left, c.flow, std::nullopt});
        EXPECT_DOUBLE_EQ(text->width(), 17);
        EXPECT_DOUBLE_EQ(text->height(), 40);
        ASSERT_EQ(text->quads().size(), 3U);
        EXPECT_EQ(lefts(*text), (std::vector<double>{1, 10, c.secondLineLeft + 1}));
        EXPECT_DOUBLE_EQ(text->quads()[0].dest.yMin, -20 + 2);
        EXPECT_DOUBLE_EQ(text->quads()[2].dest.yMin, 0 + 2);
        EXPECT_DOUBLE_EQ(text->localBounds().yMin, -20);
        EXPECT_DOUBLE_EQ(text->localBounds().yMax, 20);
    }
}

TEST_F(TextLayout, LineBreaksEndKerningAndEmptyLinesKeepTheirPlace) {
    // Each line starts with the pen at 0, so V's edge is its own offset of -1. The width is that
    // of the wider line, 10 against 9.
    auto split = make("A|V", 0, {TextAlign::Left, TextAlign::Left, std::nullopt});
    EXPECT_DOUBLE_EQ(split->width(), 10);
    EXPECT_EQ(lefts(*split), (std::vector<double>{1, -1}));  // V not pulled towards A

    // Three bars make four lines: A, an empty one, B and another empty one. Their height is 4 * 20
    // = 80, so the top is at -40, and B, on the third line, starts two lines further down, at 0.
    auto gaps = make("A||B|", 0, {TextAlign::Left, TextAlign::Left, std::nullopt});
    EXPECT_DOUBLE_EQ(gaps->height(), 80);
    ASSERT_EQ(gaps->quads().size(), 2U);
    EXPECT_DOUBLE_EQ(gaps->quads()[0].dest.yMin, -40 + 2);
    EXPECT_DOUBLE_EQ(gaps->quads()[1].dest.yMin, -40 + 40 + 2);

    // Right origin with centred flow: the widest line ends at x, shorter ones centre under it.
    auto both = make("AB|A", 0, {TextAlign::Right, TextAlign::Center, std::nullopt});
    // The box starts at -17. The second line is 10 wide, so it is moved in by 3.5, and A's own
    // offset adds 1: its edge is at -12.5.
    EXPECT_EQ(lefts(*both), (std::vector<double>{-17 + 1, -17 + 10, -17 + 3.5 + 1}));
}

// The parent's 10 and the text's 100 put the left edge at 110. With a Left origin it stays there
// under scaling, while the width on screen becomes 17 * 2 = 34. The height of 20 is halved to 10
// and stays centred on y, so it spans 45 to 55. Code that fits a text into a space must multiply
// width() by xScale itself.
TEST_F(TextLayout, WidthIsBeforeTheObjectsScaleAndBoundsFollowParentAndScale) {
    auto parent = platform::newGroup(root);
    parent->x = 10;
    Status problem = Status::ok();
    auto text = styles.create(*parent, "tiny", 100, 50, "AB", 0,
                              {TextAlign::Left, TextAlign::Left, std::nullopt}, &problem);
    text->xScale = 2;
    text->yScale = 0.5;
    EXPECT_DOUBLE_EQ(text->width(), 17);
    const auto box = text->contentBounds();
    EXPECT_DOUBLE_EQ(box.xMin, 110);
    EXPECT_DOUBLE_EQ(box.xMax, 110 + 34);
    EXPECT_DOUBLE_EQ(box.yMin, 50 - 5);
    EXPECT_DOUBLE_EQ(box.yMax, 50 + 5);
}

// The options given at creation have to survive a change of text: the wider "AB" still ends at x,
// so the box now starts at -17 where the single A started at -10.
TEST_F(TextLayout, ChangingTheTextLaysItOutAgain) {
    auto text = make("A", 0, {TextAlign::Right, TextAlign::Left, std::nullopt});
    text->setText("AB|AB");
    EXPECT_EQ(text->text(), "AB|AB");
    EXPECT_DOUBLE_EQ(text->width(), 17);
    EXPECT_DOUBLE_EQ(text->height(), 40);
    EXPECT_EQ(text->quads().size(), 4U);
    EXPECT_DOUBLE_EQ(text->localBounds().xMin, -17);
    // Empty text is a valid value: nothing is drawn, the width is 0, and no quads stay behind from
    // the earlier text.
    text->setText("");
    EXPECT_DOUBLE_EQ(text->width(), 0);
    EXPECT_TRUE(text->quads().empty());
}

// Each character shown is a digit or the minus sign, all 6 wide and without kerning, so the width
// is 6 times the length. The smallest value has 19 digits and a sign, which makes 20 quads and a
// width of 120.
TEST_F(TextLayout, NumbersAreShownInPlainDecimal) {
    auto counter = make("0", 0, {TextAlign::Left, TextAlign::Left, std::nullopt});
    struct Case {
        std::int64_t number;
        const char* shown;
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; passing through
    // one would give ...992. The smallest 64-bit value has no positive counterpart, so a
    // conversion that negates first would overflow on it.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{1234567, "1234567"}, Case{-42, "-42"},
                          // Beyond a double's exact range: no rounding, no exponent.
                          Case{9007199254740993, "9007199254740993"},
                          Case{std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}}) {
        counter->setText(c.number);
        EXPECT_EQ(counter->text(), c.shown);
        const std::string shown = c.shown;
        EXPECT_EQ(counter->quads().size(), shown.size()) << shown;
        EXPECT_DOUBLE_EQ(counter->width(), 6.0 * static_cast<double>(shown.size())) << shown;
    }
}

// Without the option the tint is opaque white. The four different values in the second text would
// reveal swapped channels.
TEST_F(TextLayout, TintOptionColoursTheText) {
    auto plain = make("A");
    EXPECT_EQ(plain->tint, (platform::Color{255, 255, 255, 255}));
    auto tinted =
        make("A", 0, {TextAlign::Center, TextAlign::Left, platform::Color{10, 20, 30, 40}});
    EXPECT_EQ(tinted->tint, (platform::Color{10, 20, 30, 40}));
}

// Creation does not return null for an unknown style: the node is still attached to its parent and
// can be used like any other, but it has no glyphs to lay out. The problem is reported through the
// status alone.
TEST_F(TextLayout, UnknownStyleGivesAnEmptyTextAndAClearProblem) {
    Status problem = Status::ok();
    auto text = styles.create(root, "Missing", 5, 6, "AB", 0, {}, &problem);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(problem.isOk());
    EXPECT_EQ(problem.message(), "unknown text style 'Missing'");
    EXPECT_TRUE(text->quads().empty());
    EXPECT_DOUBLE_EQ(text->width(), 0);
    EXPECT_TRUE(text->localBounds().empty());
    EXPECT_EQ(text->parent(), &root);
    text->setText("BA");  // still harmless
    EXPECT_TRUE(text->quads().empty());
}

TEST(TextStyleRegistry, ShippedDescriptorIsSharedByItsStylesAndScaledByEach) {
    TextStyles styles;
    const std::string file = std::string(TESSARY_SOURCE_DIR) + "/FontWhite.fnt";
    ASSERT_TRUE(styles.registerStyle("Big", file, 0.34).isOk());
    ASSERT_TRUE(styles.registerStyle("Small", file, 0.17).isOk());
    EXPECT_EQ(styles.names(), (std::vector<std::string>{"Big", "Small"}));
    auto big = styles.find("Big");
    auto small = styles.find("Small");
    ASSERT_TRUE(big && small);
    EXPECT_EQ(big->font, small->font);  // read once
    // The atlas path is the page file named in the descriptor, taken relative to the descriptor's
    // own folder. Comparing as paths leaves differences in separators aside.
    EXPECT_EQ(std::filesystem::path(small->atlas),
              std::filesystem::path(TESSARY_SOURCE_DIR) / "FontWhite.png");

    const FontDescriptor& font = *small->font;
    // Guards the test itself: if the shipped font had no kerning for this pair, the widths below
    // would agree even when kerning was ignored.
    ASSERT_NE(font.kerning('A', 'V'), 0);
    const double av =
        font.glyph('A')->xadvance + font.kerning('A', 'V') + font.glyph('V')->xadvance;
    Group root;
    auto smallText = styles.create(root, "Small", 0, 0, "AV", 0);
    auto bigText = styles.create(root, "Big", 0, 0, "AV", 0);
    // 0.17 and 0.34 have no exact binary form, and the order of multiplying and adding can change
    // the last digits, hence the small tolerance.
    EXPECT_NEAR(smallText->width(), av * 0.17, 1e-9);
    EXPECT_NEAR(bigText->width(), av * 0.34, 1e-9);
    EXPECT_NEAR(smallText->height(), font.lineHeight * 0.17, 1e-9);
}

// A set of char lines and the number of atlas rows, counted from the top, that its drawn glyphs
// need.
struct RowsCase {
    const char* name;
    std::string chars;  // char lines of a 64 x 64 atlas
    int rows;
};

TEST(TextDescriptor, RowsUsedReachTheBottomOfTheLowestGlyph) {
    // Writes one char line with the fields that matter here and fixed values for the rest. The
    // glyphs may overlap, as they all start at x=0.
    const auto glyph = [](int id, int y, int width, int height) {
        return "char id=" + std::to_string(id) + " x=0 y=" + std::to_string(y) +
               " width=" + std::to_string(width) + " height=" + std::to_string(height) +
               " xoffset=0 yoffset=0 xadvance=5\n";
    };
    // The result is the largest y + height, whatever the order: 30 + 9 = 39 beats 0 + 12, and 50 +
    // 14 gives the full 64. In the third case the glyphs without width or without height are
    // passed over, although they lie lower, and 2 + 9 = 11 remains.
    const RowsCase cases[] = {
        {"the lowest glyph listed first", glyph(65, 30, 4, 9) + glyph(66, 0, 4, 12), 39},
        {"a glyph down to the last row", glyph(65, 0, 4, 9) + glyph(66, 50, 4, 14), 64},
        // A glyph without pixels is never drawn, wherever it claims to lie.
        {"an empty glyph lower down",
         glyph(65, 2, 4, 9) + glyph(32, 40, 0, 20) + glyph(33, 44, 3, 0), 11},
        {"no glyph with pixels", glyph(32, 40, 0, 20), 0},
        {"no glyphs", "", 0},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            "info size=10\ncommon lineHeight=12 base=9 scaleW=64 scaleH=64 "
            "pages=1\npage id=0 file=\"t.png\"\n" +
            c.chars;
        auto font = std::make_shared<const FontDescriptor>(parseOk(text));
        EXPECT_EQ(font->rowsUsed(), c.rows);
        TextStyles styles;
        ASSERT_TRUE(styles.registerStyle("t", font, "t.png", 1).isOk());
        Group root;
        // The row count a text reports belongs to its font and not to the characters it shows: the
        // same "AB" is used throughout, even where the font has no glyph for one or both.
        EXPECT_EQ(styles.create(root, "t", 0, 0, "AB", 0)->atlasRows(), c.rows);
    }
    // A hand-made descriptor is not held to its atlas: its sum does not wrap round.
    FontDescriptor huge;
    platform::Glyph& low = huge.glyphs[65];
    low.y = std::numeric_limits<int>::max() - 1;
    // The width has to be set, because a glyph without pixels would be passed over and the
    // overflow never reached.
    low.width = 4;
    low.height = 9;
    // The sum would be 8 past the largest int, so the result stops at that largest value.
    EXPECT_EQ(huge.rowsUsed(), std::numeric_limits<int>::max());
    Group root;
    // A text without a style has no font to ask and reports 0 rows.
    EXPECT_EQ(TextStyles().create(root, "missing", 0, 0, "AB", 0)->atlasRows(), 0);
}

// The registry is pointed at files held in memory, so that a missing file, a malformed one and a
// failing read can each be produced at will. Each problem starts with the path that was asked for.
TEST(TextStyleRegistry, UnreadableOrBrokenFilesAreReportedByName) {
    platform::MemoryFileSystem files;
    files.put("fonts/broken.fnt", std::string(kHead) + kGlyphA + "char id=66 x=0 y=0\n");
    files.put("fonts/good.fnt", std::string(kHead) + kGlyphA);
    TextStyles styles;
    styles.readThrough(files);
    const Status missing = styles.registerStyle("A", "fonts/absent.fnt", 1);
    EXPECT_EQ(missing.message(), "fonts/absent.fnt: cannot be opened");
    const Status bad = styles.registerStyle("B", "fonts/broken.fnt", 1);
    EXPECT_EQ(bad.message(), "fonts/broken.fnt:5: bad or missing width");
    // From here reads fail although the file exists. The message is the same as for an absent
    // file, so a caller cannot tell the two apart by it.
    files.faults.read = true;
    const Status unread = styles.registerStyle("C", "fonts/good.fnt", 1);
    EXPECT_EQ(unread.message(), "fonts/good.fnt: cannot be opened");
    files.faults.read = false;
    // The same file that just failed is accepted once reads work again, so a failed attempt is not
    // remembered against its path.
    EXPECT_TRUE(styles.registerStyle("D", "fonts/good.fnt", 1).isOk()) << "read through, not disk";
    // The three refused registrations leave no name behind.
    EXPECT_EQ(styles.names(), std::vector<std::string>{"D"});
}

}  // namespace
}  // namespace tessary
