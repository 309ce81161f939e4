#include "platform/sdl/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "platform/text.h"

namespace tessary::platform::sdl {

Renderer::Renderer(SDL_Renderer* target, Runtime& runtime) : target_(target), runtime_(runtime) {}

Renderer::~Renderer() = default;

namespace {

std::string withSuffix(const std::string& file, const char* suffix) {
    const auto dot = file.rfind('.');
    const auto slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file + suffix;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

}  // namespace

const Renderer::Texture* Renderer::texture(const std::string& file) {
    const std::string suffix = runtime_.content().imageSuffix();
    const std::string key = file + "|" + suffix;
    if (auto it = textures_.find(key); it != textures_.end()) return &it->second;
    if (missing_.count(key)) return nullptr;

    std::vector<std::string> candidates;
    if (suffix == "@4x") candidates.push_back(withSuffix(file, "@4x"));
    if (suffix == "@4x" || suffix == "@2x") candidates.push_back(withSuffix(file, "@2x"));
    candidates.push_back(file);
    for (const std::string& candidate : candidates) {
        const std::string path = std::filesystem::path(candidate).is_absolute()
                                     ? candidate
                                     : runtime_.assetPath(candidate);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        SdlPtr<SDL_Surface> surface(IMG_Load(path.c_str()));
        if (!surface) {
            runtime_.trace().log(path + ": cannot be loaded: " + IMG_GetError());
            continue;
        }
        SdlPtr<SDL_Texture> tex(SDL_CreateTextureFromSurface(target_, surface.get()));
        if (!tex) {
            runtime_.trace().log(path + ": cannot be made a texture: " + SDL_GetError());
            continue;
        }
        SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
        auto& slot = textures_[key];
        slot = {std::move(tex), surface->w, surface->h};
        return &slot;
    }
    missing_.insert(key);
    runtime_.trace().log(file + ": image missing, drawn as nothing");
    return nullptr;
}

void Renderer::draw() {
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_RenderClear(target_);
    const ContentArea& area = runtime_.content();
    const Affine toPixels{area.scale, 0, 0, area.scale, area.offsetX, area.offsetY};
    drawNode(runtime_.stage(), toPixels, 1, nullptr);
    SDL_RenderSetClipRect(target_, nullptr);
}

void Renderer::drawNode(const DisplayObject& node, const Affine& parentToPixels, double parentAlpha,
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
                SDL_RenderSetClipRect(target_, childClip);
                drawNode(*child, toPixels, alpha, childClip);
            }
            SDL_RenderSetClipRect(target_, clip);
            break;
        }
        case NodeKind::Image: {
            const auto& image = static_cast<const Image&>(node);
            const Texture* tex = texture(image.file);
            if (tex == nullptr) return;
            drawQuad(toPixels, image.localBounds(), tex,
                     {0, 0, double(tex->width), double(tex->height)}, node.tint, alpha);
            break;
        }
        case NodeKind::Rect:
            drawQuad(toPixels, node.localBounds(), nullptr, {}, node.tint, alpha);
            break;
        case NodeKind::Text: {
            const auto& text = static_cast<const Text&>(node);
            if (text.quads().empty()) return;
            const Texture* tex = texture(text.atlas());
            if (tex == nullptr) return;
            for (const GlyphQuad& q : text.quads())
                drawQuad(toPixels, q.dest, tex, q.source, node.tint, alpha);
            break;
        }
    }
}

void Renderer::drawQuad(const Affine& toPixels, const Bounds& dest, const Texture* tex,
                        const Bounds& source, Color tint, double alpha) {
    const auto colour = SDL_Color{
        tint.r, tint.g, tint.b,
        static_cast<Uint8>(std::lround(std::clamp(tint.a / 255.0 * alpha, 0.0, 1.0) * 255))};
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
    std::array<SDL_Vertex, 4> vertices{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Point p = toPixels.apply(corners[i]);
        vertices[i].position = {static_cast<float>(p.x), static_cast<float>(p.y)};
        vertices[i].color = colour;
        vertices[i].tex_coord = {uv[i * 2], uv[i * 2 + 1]};
    }
    static constexpr std::array<int, 6> kIndices{0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(target_, tex != nullptr ? tex->texture.get() : nullptr, vertices.data(), 4,
                       kIndices.data(), 6);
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
        renderer_ = std::make_unique<Renderer>(software_.get(), runtime_);
    }
    renderer_->draw();
    SDL_RenderPresent(software_.get());
    return surface_.get();
}

Status SoftwareCanvas::savePng(const std::string& file) {
    SDL_Surface* surface = render();
    if (surface == nullptr) return Status::error("nothing to save");
    if (IMG_SavePNG(surface, file.c_str()) != 0) return Status::error(file + ": " + IMG_GetError());
    return Status::ok();
}

}  // namespace tessary::platform::sdl
