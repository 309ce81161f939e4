#include "platform/web/web_session.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "platform/dump.h"
#include "platform/sdl/input_translation.h"
#include "platform/sdl/renderer.h"
#include "platform/session.h"
#include "platform/sqlite/box_store.h"
#include "platform/web/page.h"
#include "platform/web/page_mirror.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_http.h"
#include "platform/web/web_system.h"

namespace tessary::platform::web {

namespace {

// The topmost object of that name, shown or not.
DisplayObject* findAnyByName(Runtime& runtime, const std::string& name) {
    DisplayObject* found = nullptr;
    forEachTopmostFirst(runtime.stage(), [&](DisplayObject& node) {
        if (node.name != name) return true;
        found = &node;
        return false;
    });
    return found;
}

// Links every "NAME<from>.png" in `dir` under "NAME<to>.png" (where none is there already);
// answers how many it linked.
int aliasImages(const std::filesystem::path& dir, const std::string& from, const std::string& to) {
    std::error_code ec;
    int made = 0;
    const std::string ending = from + ".png";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= ending.size() ||
            name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        const std::filesystem::path alias =
            dir / (name.substr(0, name.size() - ending.size()) + to + ".png");
        std::error_code linkError;
        if (std::filesystem::exists(alias, linkError)) continue;
        std::filesystem::create_symlink(entry.path(), alias, linkError);
        if (!linkError) ++made;
    }
    return made;
}

struct SdlSession {
    bool ok = false;
    explicit SdlSession(Uint32 flags) {
        // SDL reads the keyboard only where it is told to: the canvas, which never takes the
        // focus. Every key comes through the page (tessary_web_key), which knows when a key
        // belongs to the page's own controls instead.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
        ok = SDL_Init(flags) == 0;
    }
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

// Something the page asked for between two frames (a key, a press of a mirrored control, the
// browser's back); played at the start of the next frame, where the game's own input is played.
struct PageInput {
    enum class Kind { Key, Tap, Touch, AlertButton, Back, Reveal };
    Kind kind = Kind::Key;
    std::string name;
    bool down = false;
    int button = 0;
    Point point;  // content units
};

class WebSession {
  public:
    WebSession(Options options, const Game& game)
        : options_(std::move(options)), game_(game), sdl_(SDL_INIT_VIDEO | SDL_INIT_EVENTS) {}

    // The game's current screen closes, and the game stops, before the runtime goes.
    ~WebSession() {
        if (session_) session_->finish(0);
    }
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // Builds the canvas, the runtime and the services and starts the game on them; a failure
    // has been reported on stderr (and in the trace, once it is open) when it is returned.
    Status start();
    void frame();
    bool finished() const { return finished_; }

    void queue(PageInput input) { input_.push_back(std::move(input)); }
    // Hidden tabs get no frames: the application events are delivered at once.
    void setVisible(bool visible);

  private:
    // The page guesses which images the screen needs before the program runs: says so when
    // the guess was wrong.
    void checkImageScale();
    // Whether the stage draws a picture whose file the page is still fetching.
    bool picturesArriving() const;
    void play(const PageInput& input);

    Options options_;
    const Game& game_;
    SdlSession sdl_;
    sdl::SdlPtr<SDL_Window> window_;
    sdl::SdlPtr<SDL_Renderer> sdlRenderer_;
    SystemClock clock_;
    // The audio device outlives the session, whose sound back-ends play on it to the end.
    std::optional<AudioDevice> audio_;
    std::optional<Session> session_;
    Runtime* runtime_ = nullptr;  // the session's
    std::unique_ptr<sdl::Renderer> renderer_;
    std::optional<sdl::InputTranslation> translation_;
    PageMirror mirror_;
    std::deque<PageInput> input_;
    bool finished_ = false;
};

Status WebSession::start() {
    const auto fail = [](std::string message) {
        std::cerr << "tessary: " << message << '\n';
        return Status::error(std::move(message));
    };
    if (!sdl_.ok) return fail(std::string("cannot start SDL: ") + SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    // Only colour is drawn: a depth buffer would be cleared and composited for nothing.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // The canvas fills the page and is sized by its style sheet; SDL makes its drawing buffer
    // that size times the device pixel ratio, so a phone gets its "@2x" or "@4x" images.
    window_.reset(SDL_CreateWindow("Tessary", 0, 0, 320, 480,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) return fail(std::string("cannot use the canvas: ") + SDL_GetError());
    sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!sdlRenderer_)
        return fail(std::string("cannot draw on the canvas (no WebGL?): ") + SDL_GetError());

    DeviceInfo device;
    device.target = options_.target;
    device.model = options_.deviceModel.value_or("Browser");
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &device.pixelWidth, &device.pixelHeight);

    session_.emplace(options_, game_, device, clock_, kAssetRoot);
    runtime_ = &session_->runtime();
    if (Status opened = session_->openTrace(); !opened) return fail(opened.message());
    Trace& trace = runtime_->trace();

    audio_.emplace(trace);
    Backend backend;
    backend.mixer = makeMixer(*audio_, trace);
    backend.eventSounds = makeEventSounds(*audio_, trace);
    backend.system = makeWebSystem(trace, [this] { runtime_->requestExit(); });
    backend.http = makeWebHttpClient(trace);
    backend.files = std::make_unique<RealFileSystem>();
    backend.boxes = makeSqliteBoxStores();
    session_->attach(std::move(backend));
    renderer_ = std::make_unique<sdl::Renderer>(sdlRenderer_.get(), *runtime_);
    translation_.emplace(*runtime_, window_.get(), sdlRenderer_.get());

    tessary_web_attach(this, hasBackKey(device.target) ? 1 : 0);
    // The page fetched one image set, the one this screen draws: those are what the game has.
    std::string imageSet;
    if (char* fetched = tessary_web_image_scale()) {
        imageSet = fetched;
        runtime_->setShippedImageSuffix(imageSet);
        std::free(fetched);
    }
    // What is still on its way is the page's to bring in, and with a scale's set fetched the
    // plain pictures stay on the server.
    runtime_->setLeftToBackEnd([imageSet](const std::filesystem::path& path) {
        if (tessary_web_pending(path.string().c_str()) != 0) return true;
        const std::string stem = path.stem().string();
        return !imageSet.empty() && path.extension() == ".png" &&
               path.parent_path().filename() == "images" &&
               (stem.size() < imageSet.size() ||
                stem.compare(stem.size() - imageSet.size(), imageSet.size(), imageSet) != 0);
    });
    if (Status started = session_->startGame(); !started) return started;
    checkImageScale();
    session_->deliverStart();
    return Status::ok();
}

void WebSession::checkImageScale() {
    char* loaded = tessary_web_image_scale();
    if (loaded == nullptr) return;
    const std::string fetched = loaded;
    std::free(loaded);
    const std::string wanted = runtime_->content().imageSuffix();
    if (fetched == wanted) return;
    // From a content scale of 3 the page fetches the "@4x" images, sharper than the "@2x" ones
    // stretched by nearly twice: each goes under its "@2x" name too, which this scale draws (the
    // page links those still on their way as they arrive).
    if (fetched == "@4x" && wanted == "@2x") {
        const int made = aliasImages(runtime_->assetPath("images"), "@4x", "@2x");
        runtime_->trace().log("drawing the @4x images at a content scale of " +
                              std::to_string(runtime_->content().scale) + " (" +
                              std::to_string(made) + " files)");
        return;
    }
    runtime_->trace().log("the page fetched the images for '" + fetched +
                          "' but this screen draws '" + wanted +
                          "' ones: the nearest ones at hand are drawn");
}

bool WebSession::picturesArriving() const {
    if (tessary_web_pending("") == 0) return false;
    for (const std::string& file : sdl::imagesIn(runtime_->stage())) {
        for (const std::string& candidate : sdl::imageCandidates(*runtime_, file)) {
            if (tessary_web_pending(candidate.c_str()) != 0) return true;
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) break;
        }
    }
    return false;
}

void WebSession::frame() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
        translation_->handle(event);
    while (!input_.empty()) {
        const PageInput next = std::move(input_.front());
        input_.pop_front();
        play(next);
    }
    const double now = clock_.uptimeMs();
    runtime_->advanceTo(now);
    const bool draw = runtime_->wantsFrames();
    // A screen whose pictures are still on their way keeps the last frame until they are there.
    if (draw && !picturesArriving()) {
        runtime_->dirty = false;
        renderer_->draw();
        SDL_RenderPresent(sdlRenderer_.get());
        tessary_web_frame_drawn();
    }
    if (draw || mirror_.movePending()) mirror_.update(*runtime_, now);
    if (runtime_->exitRequested()) {
        session_->deliverExit();
        finished_ = true;
    }
    // A save completes within the frame that made it: the store is whole here.
    tessary_web_persist();
}

void WebSession::setVisible(bool visible) {
    if (!translation_) return;
    if (visible)
        translation_->resume();
    else
        translation_->suspend();
    tessary_web_persist();
}

void WebSession::play(const PageInput& input) {
    switch (input.kind) {
        case PageInput::Kind::Key:
            // The page names the Escape key "back"; the runtime makes it the back key where the
            // target has one, and leaves it Escape elsewhere.
            runtime_->deliverKey({input.name == kBackKey ? kEscapeKey : input.name, input.down});
            break;
        case PageInput::Kind::Back:
            runtime_->deliverKey({"back", true});
            runtime_->deliverKey({"back", false});
            break;
        case PageInput::Kind::Tap:
            // As the runner's tap-id: the centre of the topmost shown object of that name.
            if (DisplayObject* target = findByName(*runtime_, input.name)) {
                const Bounds b = target->contentBounds();
                const Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
                runtime_->touch(TouchPhase::Began, centre);
                runtime_->touch(TouchPhase::Ended, centre);
            }
            break;
        case PageInput::Kind::Touch:
            runtime_->touch(TouchPhase::Began, input.point);
            runtime_->touch(TouchPhase::Ended, input.point);
            break;
        case PageInput::Kind::Reveal:
            // A row scrolled out of sight, which the page's mirror lists all the same.
            if (DisplayObject* target = findAnyByName(*runtime_, input.name)) {
                if (Scene* scene = runtime_->scenes().current(); scene && scene->reveal(*target))
                    runtime_->dirty = true;
            }
            break;
        case PageInput::Kind::AlertButton:
            if (runtime_->alerts().press(input.button)) runtime_->settle();
            runtime_->dirty = true;
            break;
    }
}

// What stays on runBrowser's frame while the browser runs the loop: the browser never unwinds
// it (emscripten_set_main_loop with simulate_infinite_loop keeps the stack as it is).
struct Host {
    std::unique_ptr<WebSession> session;

    static void frame(void* arg) {
        auto& host = *static_cast<Host*>(arg);
        if (!host.session) return;
        host.session->frame();
        if (!host.session->finished()) return;
        emscripten_cancel_main_loop();
        host.session.reset();
        tessary_web_persist();
        tessary_web_exited();
    }
};

}  // namespace

int runBrowser(Options options, const Game& game) {
    if (!options.dataDir) options.dataDir = kDocumentsDirectory;
    auto session = std::make_unique<WebSession>(std::move(options), game);
    if (Status started = session->start(); !started) {
        session.reset();
        tessary_web_fatal(started.message().c_str());
        return kExitFatal;
    }
    Host host{std::move(session)};
    emscripten_set_main_loop_arg(&Host::frame, &host, 0, 1);
    return 0;  // not reached: the browser's loop has taken over
}

}  // namespace tessary::platform::web

// The page's input, with the session it was given by tessary_web_attach.
using tessary::platform::web::PageInput;
using tessary::platform::web::WebSession;

extern "C" {

EMSCRIPTEN_KEEPALIVE void tessary_web_key(void* session, const char* name, int down) {
    PageInput input;
    input.kind = PageInput::Kind::Key;
    input.name = name;
    input.down = down != 0;
    static_cast<WebSession*>(session)->queue(std::move(input));
}

EMSCRIPTEN_KEEPALIVE void tessary_web_tap(void* session, const char* name) {
    PageInput input;
    input.kind = PageInput::Kind::Tap;
    input.name = name;
    static_cast<WebSession*>(session)->queue(std::move(input));
}

// A touch at a point of the content area ("touch anywhere to continue").
EMSCRIPTEN_KEEPALIVE void tessary_web_touch(void* session, double x, double y) {
    PageInput input;
    input.kind = PageInput::Kind::Touch;
    input.point = {x, y};
    static_cast<WebSession*>(session)->queue(std::move(input));
}

// Scrolls the object of that name into sight (before a tap on it, or as the page's focus).
EMSCRIPTEN_KEEPALIVE void tessary_web_reveal(void* session, const char* name) {
    PageInput input;
    input.kind = PageInput::Kind::Reveal;
    input.name = name;
    static_cast<WebSession*>(session)->queue(std::move(input));
}

EMSCRIPTEN_KEEPALIVE void tessary_web_alert_button(void* session, int button) {
    PageInput input;
    input.kind = PageInput::Kind::AlertButton;
    input.button = button;
    static_cast<WebSession*>(session)->queue(std::move(input));
}

EMSCRIPTEN_KEEPALIVE void tessary_web_back(void* session) {
    PageInput input;
    input.kind = PageInput::Kind::Back;
    static_cast<WebSession*>(session)->queue(std::move(input));
}

EMSCRIPTEN_KEEPALIVE void tessary_web_visibility(void* session, int visible) {
    static_cast<WebSession*>(session)->setVisible(visible != 0);
}
}
