#include "platform/sdl/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <tuple>

#include "platform/image_header.h"
#if !defined(__EMSCRIPTEN__)
#include "platform/sdl/png_rows.h"
#endif
#include "platform/sdl/cover.h"
#include "platform/sdl/raster.h"
#include "platform/text.h"

namespace tessary::platform::sdl {

namespace {

constexpr Uint32 kImageFormat = SDL_PIXELFORMAT_RGBA32;

std::string withSuffix(const std::string& file, const char* suffix) {
    const auto dot = file.rfind('.');
    const auto slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file + suffix;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

// Fonts that cut one picture to different heights each have a texture of their own.
std::string textureKey(const Runtime& runtime, const std::string& file, int rows) {
    std::string key = file + "|" + runtime.content().imageSuffix();
    if (rows > 0) key += "|" + std::to_string(rows);
    return key;
}

// The colour and opacity fingerprint of a 32-bit image whose pixels all have one colour; nothing
// for any other image, which is usually told at its first pixels.
std::optional<DecodedImage::Flat> flatColour(SDL_Surface& surface) {
    const SDL_PixelFormat& format = *surface.format;
    if (format.BytesPerPixel != 4 || format.Amask == 0 || surface.w <= 0 || surface.h <= 0)
        return std::nullopt;
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return std::nullopt;
    const auto* rows = static_cast<const Uint8*>(surface.pixels);
    const Uint32 colourMask = ~format.Amask;
    Uint32 colour = 0;
    std::memcpy(&colour, rows, sizeof colour);
    colour &= colourMask;
    // Two independent 64-bit hashes of every opacity, in order: FNV-1a and a polynomial one.
    std::uint64_t fnv = 0xcbf29ce484222325ULL, poly = 0;
    bool flat = true;
    for (int y = 0; y < surface.h && flat; ++y) {
        const Uint8* row = rows + static_cast<std::ptrdiff_t>(y) * surface.pitch;
        for (int x = 0; x < surface.w; ++x) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + x * 4, sizeof pixel);
            if ((pixel & colourMask) != colour) {
                flat = false;
                break;
            }
            const std::uint64_t alpha = (pixel & format.Amask) >> format.Ashift;
            fnv = (fnv ^ alpha) * 0x100000001b3ULL;
            poly = poly * 0x9e3779b97f4a7c15ULL + alpha + 1;
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    if (!flat) return std::nullopt;
    DecodedImage::Flat result;
    Uint8 a = 0;
    SDL_GetRGBA(colour, &format, &result.r, &result.g, &result.b, &a);
    result.alphaHash[0] = fnv;
    result.alphaHash[1] = poly;
    result.width = surface.w;
    result.height = surface.h;
    return result;
}

// The top `rows` rows of a picture in the textures' format, as a picture of their own.
SdlPtr<SDL_Surface> topRows(SDL_Surface& surface, int rows) {
    SdlPtr<SDL_Surface> top(SDL_CreateRGBSurfaceWithFormat(0, surface.w, rows, 32, kImageFormat));
    if (!top || (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0)) return nullptr;
    const auto* from = static_cast<const Uint8*>(surface.pixels);
    auto* to = static_cast<Uint8*>(top->pixels);
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * top->pitch,
                    from + static_cast<std::ptrdiff_t>(y) * surface.pitch,
                    static_cast<std::size_t>(surface.w) * 4);
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    return top;
}

// How many rows of a picture `rows` rows of glyphs keep: those, and the one under them where
// there is one, which a filtered glyph's bottom edge blends with as it did in the whole picture.
int rowsKept(int height, int rows) {
    return rows < height ? rows + 1 : height;
}

std::string tooShort(const std::string& path, const SDL_Surface& surface, int rows) {
    return path + ": cannot be a font atlas: the picture is " + std::to_string(surface.w) + "x" +
           std::to_string(surface.h) + " but the font's glyphs reach row " + std::to_string(rows);
}

bool isWhite(const DecodedImage::Flat& flat) {
    return flat.r == 255 && flat.g == 255 && flat.b == 255;
}

bool axisAligned(const Affine& m) {
    return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
}

SDL_FRect pixelRect(const Affine& toPixels, const Bounds& dest) {
    const Point topLeft = toPixels.apply({dest.xMin, dest.yMin});
    const Point bottomRight = toPixels.apply({dest.xMax, dest.yMax});
    return {static_cast<float>(topLeft.x), static_cast<float>(topLeft.y),
            static_cast<float>(bottomRight.x - topLeft.x),
            static_cast<float>(bottomRight.y - topLeft.y)};
}

// The pixel box of `box` under an axis-aligned transform.
Bounds transformed(const Affine& toPixels, const Bounds& box) {
    if (box.empty()) return Bounds::none();
    const Point a = toPixels.apply({box.xMin, box.yMin});
    const Point b = toPixels.apply({box.xMax, box.yMax});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Whether `outer` holds `inner`, give or take a fraction of a pixel.
bool covers(const Bounds& outer, const Bounds& inner) {
    constexpr double kSlack = 0.5;
    return outer.xMin <= inner.xMin + kSlack && outer.yMin <= inner.yMin + kSlack &&
           outer.xMax >= inner.xMax - kSlack && outer.yMax >= inner.yMax - kSlack;
}

// How much `drawn` must grow about `centre` to cover `screen`: 1 when it already does.
double coverFactor(const Bounds& drawn, const Bounds& screen, Point centre) {
    if (drawn.empty()) return 1;
    double factor = 1;
    const auto need = [&](double reach, double has) {
        if (reach > 0 && has > 0) factor = std::max(factor, reach / has);
    };
    need(centre.x - screen.xMin, centre.x - drawn.xMin);
    need(screen.xMax - centre.x, drawn.xMax - centre.x);
    need(centre.y - screen.yMin, centre.y - drawn.yMin);
    need(screen.yMax - centre.y, drawn.yMax - centre.y);
    return factor;
}

void collectTextures(const DisplayObject& node, std::vector<TextureUse>& uses) {
    switch (node.kind()) {
        case NodeKind::Group:
            for (const auto& child : static_cast<const Group&>(node).children())
                collectTextures(*child, uses);
            break;
        case NodeKind::Image:
            uses.push_back({static_cast<const Image&>(node).file, 0});
            break;
        case NodeKind::Text: {
            const auto& text = static_cast<const Text&>(node);
            if (!text.atlas().empty()) uses.push_back({text.atlas(), text.atlasRows()});
            break;
        }
        case NodeKind::Rect:
            break;
    }
}

}  // namespace

std::vector<std::string> imageCandidates(const Runtime& runtime, const std::string& file) {
    const std::string suffix = runtime.content().imageSuffix();
    std::vector<std::string> names;
    if (suffix == "@4x") names.push_back(withSuffix(file, "@4x"));
    if (suffix == "@4x" || suffix == "@2x") names.push_back(withSuffix(file, "@2x"));
    names.push_back(file);
    for (std::string& name : names)
        if (!std::filesystem::path(name).is_absolute()) name = runtime.assetPath(name);
    return names;
}

DecodedImage decodeImage(const std::vector<std::string>& candidates, int rows) {
    DecodedImage decoded;
    for (const std::string& path : candidates) {
        // Only regular files: a pipe or a device in the asset tree would block the decoder.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // The declared size is checked first: the decoder would take the memory it claims.
        if (const auto size = checkImageFile(path); !size) {
            decoded.problems.push_back(size.error().message());
            continue;
        }
        SdlPtr<SDL_Surface> surface;
#if !defined(__EMSCRIPTEN__)
        // An atlas is read only down to the rows kept, where its kind of file allows; one
        // shorter than its glyphs is read whole below, which tells what is wrong.
        if (rows > 0) {
            surface = readPngTopRows(path, rows + 1);
            if (surface && surface->h < rows) surface.reset();
        }
#endif
        if (!surface) surface.reset(IMG_Load(path.c_str()));
        if (!surface) {
            decoded.problems.push_back(path + ": cannot be loaded: " + IMG_GetError());
            continue;
        }
        // One format for every texture, the software canvas's own: its blits then need no
        // conversion, and an opaque image is a plain copy.
        if (surface->format->format != kImageFormat) {
            SdlPtr<SDL_Surface> converted(SDL_ConvertSurfaceFormat(surface.get(), kImageFormat, 0));
            if (converted) surface = std::move(converted);
        }
        if (rows > 0) {
            if (surface->h < rows) {
                decoded.problems.push_back(tooShort(path, *surface, rows));
                continue;
            }
            // The rows below are let go before the picture becomes a texture. A picture the
            // conversion failed on, or a copy there is no memory for, is drawn whole: the same.
            const int kept = rowsKept(surface->h, rows);
            if (kept < surface->h && surface->format->format == kImageFormat)
                if (SdlPtr<SDL_Surface> top = topRows(*surface, kept)) surface = std::move(top);
        }
        decoded.flat = flatColour(*surface);
        decoded.opaqueInside = opaqueInside(*surface);
        decoded.surface = std::move(surface);
        break;
    }
    return decoded;
}

std::vector<TextureUse> texturesIn(const DisplayObject& root) {
    std::vector<TextureUse> uses;
    collectTextures(root, uses);
    std::sort(uses.begin(), uses.end());
    uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
    return uses;
}

std::vector<std::string> imagesIn(const DisplayObject& root) {
    std::vector<std::string> files;
    for (TextureUse& use : texturesIn(root))
        files.push_back(std::move(use.file));
    // One picture may be cut to two heights.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

ImageDecoder::ImageDecoder() {
    // The decoders load on first use; loaded here, once, they are never loaded by two threads.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned threads = std::min(4u, cores - 1);
    for (unsigned i = 0; i < threads; ++i)
        workers_.emplace_back([this] { workUntilStopped(); });
}

ImageDecoder::~ImageDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void ImageDecoder::request(const Runtime& runtime, const TextureUse& use) {
    const std::string key = textureKey(runtime, use.file, use.rows);
    if (results_.count(key) != 0) return;
    Job job{imageCandidates(runtime, use.file), use.rows, {}};
    results_.emplace(key, job.result.get_future());
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::optional<DecodedImage> ImageDecoder::take(const std::string& key) {
    auto it = results_.find(key);
    if (it == results_.end()) return std::nullopt;
    DecodedImage decoded = it->second.get();
    results_.erase(it);
    return decoded;
}

void ImageDecoder::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job.result.set_value(decodeImage(job.candidates, job.rows));
    }
}

void ImageDecoder::workUntilStopped() {
    work();
    // What SDL keeps for this thread (its error message, set by a file that cannot be read).
    SDL_TLSCleanup();
}

Renderer::Renderer(SDL_Renderer* target, Runtime& runtime, ImageDecoder* decoder, StillLayers still,
                   SDL_Surface* surface)
    : target_(target),
      surface_(surface),
      runtime_(runtime),
      decoder_(decoder),
      keepStillLayers_(still == StillLayers::Kept) {
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(target_, &info) == 0 && info.name != nullptr &&
                std::string_view(info.name) == "software";
}

Renderer::~Renderer() = default;

const Renderer::Texture* Renderer::texture(const std::string& file, int rows) {
    const std::string key = textureKey(runtime_, file, rows);
    if (auto it = textures_.find(key); it != textures_.end()) return &it->second;
    if (missing_.count(key)) return nullptr;

    std::optional<DecodedImage> decoded;
    if (decoder_ != nullptr) decoded = decoder_->take(key);
    if (!decoded) decoded = decodeImage(imageCandidates(runtime_, file), rows);
    for (const std::string& problem : decoded->problems)
        runtime_.trace().log(problem);
    if (decoded->surface && surface_ != nullptr) {
        if (decoded->surface->format->format != kImageFormat) {
            runtime_.trace().log(file + ": cannot be converted to the canvas's pixels");
            missing_.insert(key);
            return nullptr;
        }
        Texture& made = textures_[key];
        made.serial = ++serials_;
        made.width = decoded->surface->w;
        made.height = decoded->surface->h;
        made.opaqueInside = decoded->opaqueInside;
        made.pixels = std::move(decoded->surface);
        return &made;
    }
    if (decoded->surface) {
        SDL_Surface& surface = *decoded->surface;
        SdlPtr<SDL_Texture> tex(SDL_CreateTextureFromSurface(target_, &surface));
        if (tex) {
            SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
            Texture& made = textures_[key];
            made.texture = tex.get();
            made.serial = ++serials_;
            made.owned = std::move(tex);
            made.width = surface.w;
            made.height = surface.h;
            made.flat = decoded->flat;
            made.opaqueInside = decoded->opaqueInside;
            if (made.flat && !software_) shareFlat(made);
            return &made;
        }
        runtime_.trace().log(file + ": cannot be made a texture: " + SDL_GetError());
    }
    missing_.insert(key);
    runtime_.trace().log(file + ": image missing, drawn as nothing");
    return nullptr;
}

std::size_t Renderer::texturesHeld() const {
    return static_cast<std::size_t>(
        std::count_if(textures_.begin(), textures_.end(),
                      [](const auto& t) { return t.second.owned || t.second.pixels; }));
}

std::size_t Renderer::textureBytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, t] : textures_)
        if (t.owned || t.pixels) bytes += static_cast<std::size_t>(t.width) * t.height * 4;
    return bytes;
}

void Renderer::shareFlat(Texture& made) {
    const DecodedImage::Flat& flat = *made.flat;
    const auto share = [this](Texture& tinted, const Texture& white) {
        // A texture given up may be in commands listed already: the frame is listed again.
        if (tinted.owned) relist_ = true;
        tinted.owned.reset();
        tinted.texture = white.texture;
        tinted.serial = white.serial;
        tinted.colour = {tinted.flat->r, tinted.flat->g, tinted.flat->b, 255};
    };
    for (auto& [key, other] : textures_) {
        if (&other == &made || !other.owned || !other.flat || !other.flat->sameAlpha(flat))
            continue;
        if (isWhite(flat) && !isWhite(*other.flat)) {
            share(other, made);  // the coloured one came first: it gives up its own texture
        } else if (!isWhite(flat) && isWhite(*other.flat)) {
            share(made, other);
            return;
        }
    }
}

void Renderer::Frame::clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
    width = height = 0;
}

bool Renderer::same(const Frame& a, const Command& x, const Frame& b, const Command& y) {
    const auto sameRect = [](const SDL_Rect& p, const SDL_Rect& q) {
        return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
    };
    if (x.kind != y.kind || x.clipped != y.clipped || x.setsBlend != y.setsBlend ||
        x.blend != y.blend || x.texture != y.texture || x.serial != y.serial ||
        x.colour.r != y.colour.r || x.colour.g != y.colour.g || x.colour.b != y.colour.b ||
        x.colour.a != y.colour.a || (x.clipped && !sameRect(x.clip, y.clip)))
        return false;
    switch (x.kind) {
        case Command::Kind::Fill:
        case Command::Kind::Copy:
            return sameRect(x.from, y.from) && x.to.x == y.to.x && x.to.y == y.to.y &&
                   x.to.w == y.to.w && x.to.h == y.to.h;
        case Command::Kind::Geometry:
            // Compared bit for bit: equal bits draw equal pixels.
            return x.vertexCount == y.vertexCount && x.indexCount == y.indexCount &&
                   std::memcmp(a.vertices.data() + x.firstVertex, b.vertices.data() + y.firstVertex,
                               x.vertexCount * sizeof(SDL_Vertex)) == 0 &&
                   std::memcmp(a.indices.data() + x.firstIndex, b.indices.data() + y.firstIndex,
                               x.indexCount * sizeof(int)) == 0;
    }
    return false;
}

std::size_t Renderer::commonStart(const Frame& a, const Frame& b, std::size_t limit) {
    if (a.width != b.width || a.height != b.height) return 0;
    const std::size_t n = std::min({limit, a.commands.size(), b.commands.size()});
    std::size_t i = 0;
    while (i < n && same(a, a.commands[i], b, b.commands[i]))
        ++i;
    return i;
}

void Renderer::forgetStillLayers() {
    still_.reset();
    stillFrame_.clear();
    stillCount_ = 0;
}

void Renderer::draw() {
    list();
    if (relist_) {
        relist_ = false;
        list();
    }
    const std::size_t count = frame_.commands.size();
    const double screenArea = static_cast<double>(frame_.width) * frame_.height;
    // The share of a screen the bottom layers must cover to be worth a texture of their own:
    // copying the texture costs about as much as drawing one full screen of them.
    constexpr double kWorthKeeping = 0.75;
    // How much more of the picture must have come to rest before the texture is taken anew.
    constexpr double kWorthGrowing = 0.5;
    bool fromStill = false;
    std::size_t keep = 0;  // commands to take into the texture this frame
    const std::size_t steady = commonStart(frame_, previous_, count);
    const bool changed = steady < count || previous_.commands.size() != count;
    if (keepStillLayers_ && screenArea > 0) {
        const bool valid = still_ && stillCount_ > 0 &&
                           commonStart(frame_, stillFrame_, stillCount_) == stillCount_;
        double steadyArea = 0, keptArea = 0;
        for (std::size_t i = 0; i < steady; ++i) {
            steadyArea += frame_.commands[i].area;
            if (valid && i < stillCount_) keptArea += frame_.commands[i].area;
        }
        // Taken only while something moves, frame after frame, over layers at rest: a frame
        // drawn again unchanged, or a single change, would pay for the copy and the texture's
        // memory and never draw from it.
        const bool moving = changed && changedBefore_;
        if (valid && steadyArea - keptArea < kWorthGrowing * screenArea) {
            fromStill = true;
        } else if (moving && steady > 0 && steadyArea >= kWorthKeeping * screenArea) {
            keep = steady;
        } else if (!valid) {
            // Nothing at rest to keep: the texture's memory goes until there is.
            forgetStillLayers();
        }
    }
    fromStill_ = fromStill ? stillCount_ : 0;
    stillPixels_ = 0;
    SDL_RenderSetClipRect(target_, nullptr);
    if (fromStill) {
        // Opaque pixels, one to one: the copy is exact, and costs no blending.
        SDL_SetTextureBlendMode(still_.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(still_.get(), 255, 255, 255);
        SDL_SetTextureAlphaMod(still_.get(), 255);
        copyStill(stillCount_, count);
        run(stillCount_, count);
    } else {
        SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
        SDL_RenderClear(target_);
        run(0, keep);
        if (keep > 0) keepStill(keep);
        run(keep, count);
    }
    SDL_RenderSetClipRect(target_, nullptr);
    changedBefore_ = changed;
    std::swap(frame_, previous_);
    for (auto it = stretched_.begin(); it != stretched_.end();)
        it = it->second.frame == frames_ ? std::next(it) : stretched_.erase(it);
    ++frames_;
}

bool Renderer::StretchKey::operator<(const StretchKey& o) const {
    const auto values = [](const StretchKey& k) {
        return std::make_tuple(k.serial, k.from.x, k.from.y, k.from.w, k.from.h, k.to.x, k.to.y,
                               k.to.w, k.to.h, k.colour.r, k.colour.g, k.colour.b, k.colour.a,
                               k.clipped, k.clip.x, k.clip.y, k.clip.w, k.clip.h);
    };
    return values(*this) < values(o);
}

void Renderer::keepStill(std::size_t count) {
    const int w = frame_.width, h = frame_.height;
    // The output's own format: the pixels read back are the very bytes drawn.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (software_) {
        SDL_Window* window = SDL_RenderGetWindow(target_);
        format = window != nullptr ? SDL_GetWindowPixelFormat(window) : kImageFormat;
    }
    Uint32 heldFormat = 0;
    int heldW = 0, heldH = 0;
    if (still_ && (SDL_QueryTexture(still_.get(), &heldFormat, nullptr, &heldW, &heldH) != 0 ||
                   heldFormat != format || heldW != w || heldH != h))
        still_.reset();
    if (!still_) {
        still_.reset(SDL_CreateTexture(target_, format, SDL_TEXTUREACCESS_STATIC, w, h));
        if (!still_) return forgetStillLayers();
        SDL_SetTextureScaleMode(still_.get(), SDL_ScaleModeNearest);
    }
    // The layers are drawn on the output as always and read back from it: drawn into a texture
    // instead, OpenGL would rasterise them upside down, and edges through a pixel's centre would
    // fall on the other side. They pass through a buffer of a band of rows at a time, which goes
    // at once: a whole output's worth (and the renderer's own copy of it, which it reads into to
    // turn the rows over) would raise the peak memory by twice the screen; a texture that can be
    // locked would keep a copy of its pixels in memory for good.
    SDL_RenderSetClipRect(target_, nullptr);
    const int pitch = w * static_cast<int>(SDL_BYTESPERPIXEL(format));
    constexpr int kBandRows = 64;
    std::vector<Uint8> pixels(static_cast<std::size_t>(pitch) *
                              static_cast<std::size_t>(std::min(h, kBandRows)));
    for (int y = 0; y < h; y += kBandRows) {
        const SDL_Rect band{0, y, w, std::min(kBandRows, h - y)};
        if (SDL_RenderReadPixels(target_, &band, format, pixels.data(), pitch) != 0) {
            keepStillLayers_ = false;  // not offered here: every frame is drawn whole
            return forgetStillLayers();
        }
        if (SDL_UpdateTexture(still_.get(), &band, pixels.data(), pitch) != 0)
            return forgetStillLayers();
    }
    stillFrame_.commands.assign(frame_.commands.begin(),
                                frame_.commands.begin() + static_cast<std::ptrdiff_t>(count));
    stillFrame_.vertices = frame_.vertices;
    stillFrame_.indices = frame_.indices;
    stillFrame_.width = w;
    stillFrame_.height = h;
    stillCount_ = count;
}

void Renderer::copyStill(std::size_t first, std::size_t last) {
    covered_.clear();
    for (std::size_t i = first; i < last; ++i)
        if (frame_.commands[i].covers.w > 0) covered_.push_back(frame_.commands[i].covers);
    if (covered_.empty()) {
        SDL_RenderCopy(target_, still_.get(), nullptr, nullptr);
        stillPixels_ = static_cast<std::size_t>(frame_.width) * frame_.height;
        return;
    }
    for (const SDL_Rect& r : uncovered(frame_.width, frame_.height, covered_)) {
        SDL_RenderCopy(target_, still_.get(), &r, &r);
        stillPixels_ += static_cast<std::size_t>(r.w) * r.h;
    }
}

void Renderer::run(std::size_t first, std::size_t last) {
    if (surface_ != nullptr) return runOnSurface(first, last);
    for (std::size_t i = first; i < last; ++i) {
        const Command& c = frame_.commands[i];
        SDL_RenderSetClipRect(target_, c.clipped ? &c.clip : nullptr);
        SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
        switch (c.kind) {
            case Command::Kind::Fill:
                SDL_SetRenderDrawColor(target_, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
                SDL_RenderFillRectF(target_, &c.to);
                break;
            case Command::Kind::Copy:
                SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
                SDL_SetTextureAlphaMod(c.texture, c.colour.a);
                if (c.setsBlend) SDL_SetTextureBlendMode(c.texture, c.blend);
                SDL_RenderCopyF(target_, c.texture, &c.from, &c.to);
                break;
            case Command::Kind::Geometry:
                // Geometry carries its own colour; a copy may have left a tint on the texture.
                if (c.texture != nullptr) {
                    SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                    SDL_SetTextureAlphaMod(c.texture, 255);
                    if (c.setsBlend) SDL_SetTextureBlendMode(c.texture, c.blend);
                }
                SDL_RenderGeometry(target_, c.texture, &frame_.vertices[c.firstVertex],
                                   static_cast<int>(c.vertexCount), &frame_.indices[c.firstIndex],
                                   static_cast<int>(c.indexCount));
                break;
        }
    }
}

void Renderer::runOnSurface(std::size_t first, std::size_t last) {
    if (first >= last) return;
    // What the software renderer has queued (a clear, the still layers) lands first.
    SDL_RenderFlush(target_);
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    raster::Target out = raster::Target::of(static_cast<std::uint8_t*>(surface_->pixels),
                                            surface_->pitch, surface_->w, surface_->h);
    const auto source = [](const SDL_Surface* s) -> std::optional<raster::Source> {
        if (s == nullptr) return std::nullopt;
        return raster::Source{static_cast<const std::uint8_t*>(s->pixels), s->pitch, s->w, s->h};
    };
    const auto colour = [](const SDL_Color& c) { return raster::Colour{c.r, c.g, c.b, c.a}; };
    for (std::size_t i = first; i < last; ++i) {
        const Command& c = frame_.commands[i];
        if (c.clipped)
            out.clipTo(c.clip.x, c.clip.y, c.clip.w, c.clip.h);
        else
            out.unclip();
        const std::optional<raster::Source> picture = source(c.pixels);
        const raster::Source* from = picture ? &*picture : nullptr;
        switch (c.kind) {
            case Command::Kind::Fill:
                raster::copy(out, nullptr, 0, 0, 0, 0, c.to.x, c.to.y, c.to.w, c.to.h,
                             colour(c.colour), raster::Blend::Over);
                break;
            case Command::Kind::Copy: {
                const raster::Blend blend = c.setsBlend && c.blend == SDL_BLENDMODE_NONE
                                                ? raster::Blend::Replace
                                                : raster::Blend::Over;
                const bool stretched = static_cast<float>(c.from.w) != c.to.w ||
                                       static_cast<float>(c.from.h) != c.to.h;
                const bool finite = std::isfinite(c.to.x) && std::isfinite(c.to.y) &&
                                    std::isfinite(c.to.w) && std::isfinite(c.to.h);
                if (keepStillLayers_ && from != nullptr && stretched && finite) {
                    const StretchKey key{c.serial, c.from,   c.clipped ? c.clip : SDL_Rect{},
                                         c.to,     c.colour, c.clipped};
                    auto [kept, added] = stretched_.try_emplace(key);
                    if (!added || raster::stretch(out, from, c.from.x, c.from.y, c.from.w, c.from.h,
                                                  c.to.x, c.to.y, c.to.w, c.to.h, colour(c.colour),
                                                  kept->second.pixels)) {
                        kept->second.frame = frames_;
                        raster::place(out, kept->second.pixels, blend);
                        break;
                    }
                    stretched_.erase(kept);
                }
                raster::copy(out, from, c.from.x, c.from.y, c.from.w, c.from.h, c.to.x, c.to.y,
                             c.to.w, c.to.h, colour(c.colour), blend);
                break;
            }
            case Command::Kind::Geometry: {
                // Quads, four corners each in order round the edge, each of one colour. What
                // turns is sampled at the nearest pixel, as the software renderer did: it is in
                // motion, and costs a third as much.
                const double w = from != nullptr ? from->width : 0;
                const double h = from != nullptr ? from->height : 0;
                const auto corner = [&](const SDL_Vertex& v) {
                    return raster::Corner{v.position.x, v.position.y, v.tex_coord.x * w,
                                          v.tex_coord.y * h};
                };
                for (std::uint32_t q = 0; q + 4 <= c.vertexCount; q += 4) {
                    const SDL_Vertex* v = &frame_.vertices[c.firstVertex + q];
                    raster::draw(out, from, corner(v[0]), corner(v[1]), corner(v[3]),
                                 colour(v[0].color), raster::Blend::Over,
                                 raster::Sampling::Nearest);
                }
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

Renderer::Command& Renderer::add(Command::Kind kind) {
    Command& c = frame_.commands.emplace_back();
    c.kind = kind;
    if (clip_ != nullptr) {
        c.clipped = true;
        c.clip = *clip_;
    }
    return c;
}

void Renderer::list() {
    frame_.clear();
    clip_ = nullptr;
    const ContentArea& area = runtime_.content();
    const Affine toPixels{area.scale, 0, 0, area.scale, area.offsetX, area.offsetY};
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(target_, &outputWidth, &outputHeight) != 0) {
        outputWidth = runtime_.device().pixelWidth;
        outputHeight = runtime_.device().pixelHeight;
    }
    frame_.width = outputWidth;
    frame_.height = outputHeight;
    screen_ = {0, 0, double(outputWidth), double(outputHeight)};
    const Point contentTopLeft = area.toPixels({0, 0});
    const Point contentBottomRight = area.toPixels({area.width, area.height});
    content_ = {contentTopLeft.x, contentTopLeft.y, contentBottomRight.x, contentBottomRight.y};
    contentClip_ = {static_cast<int>(std::floor(content_.xMin)),
                    static_cast<int>(std::floor(content_.yMin)),
                    static_cast<int>(std::ceil(content_.xMax) - std::floor(content_.xMin)),
                    static_cast<int>(std::ceil(content_.yMax) - std::floor(content_.yMin))};

    // The margins of the letterbox show the background too: it grows about the content's centre
    // just enough to cover the whole screen. The screens and dialogs stay inside the content area,
    // so that nothing placed beyond its edges shows in the margins.
    const Group& stage = runtime_.stage();
    if (!stage.visible) return;
    const Affine stageToPixels = toPixels * stage.localTransform();
    const double alpha = std::clamp(stage.alpha, 0.0, 1.0);
    for (const auto& layer : stage.children()) {
        if (layer.get() == &runtime_.backgroundLayer()) {
            const Bounds drawn =
                transformed(stageToPixels * layer->localTransform(), layer->localBounds());
            const Point centre = area.toPixels({area.width / 2, area.height / 2});
            const double grow = coverFactor(drawn, screen_, centre);
            const Affine about{grow, 0, 0, grow, centre.x * (1 - grow), centre.y * (1 - grow)};
            clip_ = nullptr;
            listNode(*layer, about * stageToPixels, alpha, nullptr);
        } else {
            clip_ = &contentClip_;
            listNode(*layer, stageToPixels, alpha, &contentClip_);
        }
    }
    clip_ = nullptr;
}

void Renderer::listNode(const DisplayObject& node, const Affine& parentToPixels, double parentAlpha,
                        const SDL_Rect* clip) {
    if (!node.visible) return;
    const double alpha = parentAlpha * std::clamp(node.alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    const Affine toPixels = parentToPixels * node.localTransform();
    switch (node.kind()) {
        case NodeKind::Group: {
            const auto& group = static_cast<const Group&>(node);
            SDL_Rect ownClip{};
            const SDL_Rect* childClip = clip;
            if (group.clip) {
                const ContentArea& area = runtime_.content();
                const Point a = area.toPixels({group.clip->xMin, group.clip->yMin});
                const Point b = area.toPixels({group.clip->xMax, group.clip->yMax});
                ownClip = {static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                           static_cast<int>(std::ceil(b.x - a.x)),
                           static_cast<int>(std::ceil(b.y - a.y))};
                if (clip != nullptr) {
                    SDL_Rect both{};
                    if (!SDL_IntersectRect(clip, &ownClip, &both)) return;
                    ownClip = both;
                }
                childClip = &ownClip;
            }
            for (const auto& child : group.children()) {
                clip_ = childClip;
                listNode(*child, toPixels, alpha, childClip);
            }
            clip_ = clip;
            break;
        }
        case NodeKind::Image: {
            const auto& image = static_cast<const Image&>(node);
            const Texture* tex = texture(image.file);
            if (tex == nullptr) return;
            listQuad(toPixels, image.localBounds(), tex,
                     {0, 0, double(tex->width), double(tex->height)}, node.tint, alpha);
            break;
        }
        case NodeKind::Rect: {
            const Bounds box = node.localBounds();
            if (clip == &contentClip_ && axisAligned(toPixels) &&
                covers(transformed(toPixels, box), content_)) {
                // A veil over the whole content area (a dimming, a touch catcher) veils the
                // margins as well.
                clip_ = nullptr;
                listQuad({}, screen_, nullptr, {}, node.tint, alpha);
                clip_ = clip;
                break;
            }
            listQuad(toPixels, box, nullptr, {}, node.tint, alpha);
            break;
        }
        case NodeKind::Text: {
            const auto& text = static_cast<const Text&>(node);
            if (text.quads().empty()) return;
            const Texture* tex = texture(text.atlas(), text.atlasRows());
            if (tex == nullptr) return;
            listGlyphs(toPixels, text.quads(), *tex, node.tint, alpha);
            break;
        }
    }
}

SDL_Color Renderer::colourOf(const Texture* tex, Color tint, double alpha) const {
    SDL_Color colour{
        tint.r, tint.g, tint.b,
        static_cast<Uint8>(std::lround(std::clamp(tint.a / 255.0 * alpha, 0.0, 1.0) * 255))};
    if (tex == nullptr || (tex->colour.r == 255 && tex->colour.g == 255 && tex->colour.b == 255))
        return colour;
    // A shared atlas stands for one whose every pixel had this colour: OpenGL would have
    // multiplied that colour by the tint and rounded (never a half: 255 is odd).
    const auto times = [](Uint8 a, Uint8 b) { return static_cast<Uint8>((a * b + 127) / 255); };
    colour.r = times(colour.r, tex->colour.r);
    colour.g = times(colour.g, tex->colour.g);
    colour.b = times(colour.b, tex->colour.b);
    return colour;
}

namespace {

// The pixels of `box` that show within `clip` and the output: what drawing it costs, roughly.
double shownArea(double x0, double y0, double x1, double y1, const SDL_Rect* clip, int w, int h) {
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, double(w));
    y1 = std::min(y1, double(h));
    if (clip != nullptr) {
        x0 = std::max(x0, double(clip->x));
        y0 = std::max(y0, double(clip->y));
        x1 = std::min(x1, double(clip->x + clip->w));
        y1 = std::min(y1, double(clip->y + clip->h));
    }
    return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0;
}

double shownArea(const SDL_FRect& r, const SDL_Rect* clip, int w, int h) {
    return shownArea(r.x, r.y, r.x + r.w, r.y + r.h, clip, w, h);
}

}  // namespace

void Renderer::listQuad(const Affine& toPixels, const Bounds& dest, const Texture* tex,
                        const Bounds& source, Color tint, double alpha) {
    const SDL_Color colour = colourOf(tex, tint, alpha);
    if (axisAligned(toPixels)) {
        // Neither turned nor mirrored: a rectangle copy, which the software renderer blits many
        // times faster than it fills triangles.
        Command& c = add(tex == nullptr ? Command::Kind::Fill : Command::Kind::Copy);
        c.colour = colour;
        c.to = pixelRect(toPixels, dest);
        c.area = shownArea(c.to, c.clipped ? &c.clip : nullptr, frame_.width, frame_.height);
        if (tex == nullptr) return;
        c.drawFrom(*tex);
        c.from = {static_cast<int>(std::lround(source.xMin)),
                  static_cast<int>(std::lround(source.yMin)),
                  static_cast<int>(std::lround(source.xMax - source.xMin)),
                  static_cast<int>(std::lround(source.yMax - source.yMin))};
        // Blending an opaque pixel at full opacity gives that pixel: copied, it costs far less.
        c.setsBlend = true;
        c.blend = tex->opaque() && colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (colour.a == 255) {
            c.covers = coveredByCopy(tex->opaqueInside, c.from, c.to);
            if (c.clipped && !SDL_IntersectRect(&c.covers, &c.clip, &c.covers)) c.covers = {};
        }
        return;
    }
    const std::array<Point, 4> corners{{{dest.xMin, dest.yMin},
                                        {dest.xMax, dest.yMin},
                                        {dest.xMax, dest.yMax},
                                        {dest.xMin, dest.yMax}}};
    std::array<float, 8> uv{};
    if (tex != nullptr) {
        const float u0 = static_cast<float>(source.xMin / tex->width),
                    u1 = static_cast<float>(source.xMax / tex->width);
        const float v0 = static_cast<float>(source.yMin / tex->height),
                    v1 = static_cast<float>(source.yMax / tex->height);
        uv = {u0, v0, u1, v0, u1, v1, u0, v1};
    }
    Command& c = add(Command::Kind::Geometry);
    c.colour = colour;
    c.firstVertex = static_cast<std::uint32_t>(frame_.vertices.size());
    c.firstIndex = static_cast<std::uint32_t>(frame_.indices.size());
    c.vertexCount = 4;
    c.indexCount = 6;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point p = toPixels.apply(corners[i]);
        SDL_Vertex v{};
        v.position = {static_cast<float>(p.x), static_cast<float>(p.y)};
        v.color = colour;
        v.tex_coord = {uv[i * 2], uv[i * 2 + 1]};
        frame_.vertices.push_back(v);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    for (int i : {0, 1, 2, 0, 2, 3})
        frame_.indices.push_back(i);
    c.area = shownArea(x0, y0, x1, y1, c.clipped ? &c.clip : nullptr, frame_.width, frame_.height);
    if (tex != nullptr) {
        c.drawFrom(*tex);
        c.setsBlend = true;
        c.blend = SDL_BLENDMODE_BLEND;
    }
}

void Renderer::listGlyphs(const Affine& toPixels, const std::vector<GlyphQuad>& quads,
                          const Texture& tex, Color tint, double alpha) {
    const SDL_Color colour = colourOf(&tex, tint, alpha);
    const SDL_Rect* clip = clip_;
    if (software_ && axisAligned(toPixels)) {
        // Blitted one by one: the software renderer copies rectangles far faster than it fills
        // the triangles of even one batched call. The atlas keeps its own blend mode.
        for (const GlyphQuad& q : quads) {
            Command& c = add(Command::Kind::Copy);
            c.colour = colour;
            c.drawFrom(tex);
            c.from = {static_cast<int>(std::lround(q.source.xMin)),
                      static_cast<int>(std::lround(q.source.yMin)),
                      static_cast<int>(std::lround(q.source.xMax - q.source.xMin)),
                      static_cast<int>(std::lround(q.source.yMax - q.source.yMin))};
            c.to = pixelRect(toPixels, q.dest);
            c.area = shownArea(c.to, clip, frame_.width, frame_.height);
        }
        return;
    }
    // Every glyph of the text in one call: one draw for the GPU, turned or not.
    Command& c = add(Command::Kind::Geometry);
    c.colour = {255, 255, 255, 255};
    c.drawFrom(tex);
    c.firstVertex = static_cast<std::uint32_t>(frame_.vertices.size());
    c.firstIndex = static_cast<std::uint32_t>(frame_.indices.size());
    const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
    int base = 0;
    double area = 0;
    for (const GlyphQuad& q : quads) {
        const std::array<Point, 4> corners{{{q.dest.xMin, q.dest.yMin},
                                            {q.dest.xMax, q.dest.yMin},
                                            {q.dest.xMax, q.dest.yMax},
                                            {q.dest.xMin, q.dest.yMax}}};
        const float u0 = static_cast<float>(q.source.xMin) / w,
                    u1 = static_cast<float>(q.source.xMax) / w;
        const float v0 = static_cast<float>(q.source.yMin) / h,
                    v1 = static_cast<float>(q.source.yMax) / h;
        const std::array<SDL_FPoint, 4> uv{{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (std::size_t i = 0; i < 4; ++i) {
            const Point p = toPixels.apply(corners[i]);
            frame_.vertices.push_back(
                {{static_cast<float>(p.x), static_cast<float>(p.y)}, colour, uv[i]});
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        area += shownArea(x0, y0, x1, y1, clip, frame_.width, frame_.height);
        for (int i : {0, 1, 2, 0, 2, 3})
            frame_.indices.push_back(base + i);
        base += 4;
    }
    c.vertexCount = static_cast<std::uint32_t>(frame_.vertices.size()) - c.firstVertex;
    c.indexCount = static_cast<std::uint32_t>(frame_.indices.size()) - c.firstIndex;
    c.area = area;
}

SDL_Surface* SoftwareCanvas::render() {
    const int w = runtime_.device().pixelWidth;
    const int h = runtime_.device().pixelHeight;
    if (!surface_ || surface_->w != w || surface_->h != h) {
        renderer_.reset();
        software_.reset();
        surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
        if (!surface_) {
            runtime_.trace().log(std::string("cannot make a drawing surface: ") + SDL_GetError());
            return nullptr;
        }
        software_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
        if (!software_) {
            runtime_.trace().log(std::string("cannot make a software renderer: ") + SDL_GetError());
            surface_.reset();
            return nullptr;
        }
        renderer_ =
            std::make_unique<Renderer>(software_.get(), runtime_, nullptr, still_, surface_.get());
    }
    renderer_->draw();
    SDL_RenderPresent(software_.get());
    return surface_.get();
}

namespace {

// An SDL stream that appends whatever is written to a string: the PNG is encoded in memory
// first, so that writing it out is one checked write of known bytes.
Sint64 memorySize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}
Sint64 memorySeek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only asking where the end is: the encoder never goes back.
    if (offset != 0 || whence == RW_SEEK_SET) return -1;
    return memorySize(rw);
}
size_t memoryWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    static_cast<std::string*>(rw->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    return count;
}
size_t memoryRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
int memoryClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// Writes `bytes` to `file` and answers whether every byte reached it: a full disk or a failed
// flush or close is an error, and a partial regular file is removed rather than left looking
// like a picture.
Status writeWhole(const std::string& file, const std::string& bytes) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return Status::error(file + ": " + std::strerror(errno));
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return Status::ok();
    const std::string reason = std::strerror(written ? errno : writeError);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) std::filesystem::remove(file, ignored);
    return Status::error(file + ": " + reason);
}

}  // namespace

Status SoftwareCanvas::savePng(const std::string& file) {
    SDL_Surface* surface = render();
    if (surface == nullptr) return Status::error("nothing to save");
    std::string png;
    SDL_RWops* memory = SDL_AllocRW();
    if (memory == nullptr) return Status::error(file + ": " + SDL_GetError());
    memory->size = memorySize;
    memory->seek = memorySeek;
    memory->read = memoryRead;
    memory->write = memoryWrite;
    memory->close = memoryClose;
    memory->type = SDL_RWOPS_UNKNOWN;
    memory->hidden.unknown.data1 = &png;
    // The stream is closed (and freed) by the encoder.
    if (IMG_SavePNG_RW(surface, memory, 1) != 0) return Status::error(file + ": " + IMG_GetError());
    return writeWhole(file, png);
}

}  // namespace tessary::platform::sdl
