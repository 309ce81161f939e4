#include "platform/headless/loop.h"

#include <cmath>
#include <csignal>

namespace tessary::platform::headless {

void HeadlessDriver::advance(double ms) {
    // Whole frames, counted: a time so large that adding a frame no longer changes it still ends.
    const double start = now_;
    const double target = now_ + ms;
    const auto frames = static_cast<long long>(std::ceil(ms / kScriptFrameMs - 1e-9));
    for (long long i = 1; i <= frames && !runtime_.exitRequested() && stopSignal() == 0; ++i) {
        // The virtual clock stands still while a request is out; the completion lands on the
        // next frame.
        while (runtime_.http().pending() && stopSignal() == 0)
            runtime_.http().waitForAny(100);
        now_ = i == frames ? target : start + static_cast<double>(i) * kScriptFrameMs;
        // The runtime moves the clock itself, to each timer's due time and then to the frame's
        // end, so that the trace shows when a timer was due, not the frame it fell in.
        runtime_.advanceTo(now_);
        clock_.advanceTo(now_);
    }
}

namespace {

volatile std::sig_atomic_t stopSignal_ = 0;

extern "C" void onStopSignal(int signal) {
    stopSignal_ = signal;
}

}  // namespace

void installStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

int stopSignal() {
    return stopSignal_;
}

}  // namespace tessary::platform::headless
