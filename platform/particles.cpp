/*
 * Emits image particles at a steady rate for a set time and moves, turns and fades them until they
 * expire. attach sets the type and the number to emit, startOneShot starts the clock, and update
 * must then be called with the current time to create due particles and step the living ones. The
 * images sit in a group belonging to the emitter, which its destructor removes.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::platform {

namespace {

// Rotation change is given per frame of this length; step scales it by the real time passed.
constexpr double kFrameMs = 1000.0 / 60.0;
// The resolution of the spread draws.
constexpr int kSteps = 1 << 20;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

ParticleEmitter::ParticleEmitter(Group& parent, Random& random, double x, double y,
                                 double headingDegrees)
    : group_(newGroup(parent)), random_(random), x_(x), y_(y), heading_(headingDegrees) {}

ParticleEmitter::~ParticleEmitter() {
    group_->removeSelf();
}

void ParticleEmitter::attach(ParticleType type, double ratePerSecond, double durationMs,
                             double delayMs) {
    type_ = std::move(type);
    rate_ = std::max(0.0, ratePerSecond);
    durationMs_ = std::max(0.0, durationMs);
    delayMs_ = std::max(0.0, delayMs);
    // The total is fixed here: 20 a second for 500 ms makes 10.
    total_ = static_cast<int>(std::lround(rate_ * durationMs_ / 1000.0));
}

void ParticleEmitter::startOneShot(double nowMs) {
    started_ = true;
    startMs_ = nowMs;
    emitted_ = 0;
    update(nowMs);
}

// Maps a draw of 1 to 0 and a draw of kSteps to 1, both ends included.
double ParticleEmitter::unit() {
    return static_cast<double>(random_.random(kSteps) - 1) / (kSteps - 1);
}

void ParticleEmitter::emit(double atMs) {
    Particle p;
    p.image = newImage(*group_, type_.image, type_.width, type_.height);
    p.image->x = x_;
    p.image->y = y_;
    // Scale, direction, speed and spin each take one draw in this order; reordering them changes
    // what a given random sequence produces.
    const double scale = type_.startScale + unit() * type_.scaleVariation;
    p.image->xScale = p.image->yScale = scale;
    p.image->alpha = std::clamp(type_.startAlpha, 0.0, 1.0);
    // Heading 0 flies up the screen; the spread is centred on it.
    const double direction = heading_ + (unit() - 0.5) * type_.directionVariation;
    const double speed = type_.startSpeed + unit() * type_.speedVariation;
    // Screen y grows downwards, hence the minus on the cosine: heading 0 gives (0, -speed) and 90
    // gives (speed, 0).
    p.vx = std::sin(radians(direction)) * speed;
    p.vy = -std::cos(radians(direction)) * speed;
    p.spin = unit() * type_.rotationVariation;
    p.bornMs = atMs;
    p.lastMs = atMs;
    p.image->rotation = type_.faceDirection ? direction + p.spin : p.spin;
    particles_.push_back(std::move(p));
    ++emitted_;
}

// Returns false once the particle should be removed. The first step covers the time since its
// birth, which may lie before this update.
bool ParticleEmitter::step(Particle& p, double nowMs) {
    const double dtMs = std::max(0.0, nowMs - p.lastMs);
    p.lastMs = nowMs;
    const double age = nowMs - p.bornMs;
    if (age >= type_.lifeTimeMs) return false;
    const double dt = dtMs / 1000.0;
    Image& image = *p.image;
    p.vy += type_.weight * ParticleType::kGravity * dt;
    image.x += p.vx * dt;
    image.y += p.vy * dt;
    p.spin += type_.rotationChange * dtMs / kFrameMs;
    if (type_.faceDirection) {
        // Inverts the sine and cosine mapping in emit, so the image follows its path as weight
        // bends it.
        const double heading = std::atan2(p.vx, -p.vy) * 180.0 / std::numbers::pi;
        image.rotation = heading + p.spin;
    } else {
        image.rotation = p.spin;
    }
    if (age >= type_.fadeOutDelayMs) {
        image.alpha = std::max(0.0, image.alpha + type_.fadeOutSpeed * dt);
        // Only a negative speed can end the particle here, so one that is meant to stay at zero
        // alpha lives on.
        if (type_.fadeOutSpeed < 0 && image.alpha <= 0) return false;
    } else {
        image.alpha = std::min(1.0, image.alpha + type_.fadeInSpeed * dt);
    }
    if (type_.killOutsideScreen && screen_) {
        const Bounds box = image.contentBounds();
        const bool outside = box.xMax < screen_->xMin || box.xMin > screen_->xMax ||
                             box.yMax < screen_->yMin || box.yMin > screen_->yMax;
        if (outside) return false;
    }
    return true;
}

void ParticleEmitter::update(double nowMs) {
    if (!started_) return;
    // Particles due by now, each born at its own moment so that a slow frame does not bunch them.
    const double since = nowMs - startMs_ - delayMs_;
    if (since >= 0 && rate_ > 0) {
        // The extra one is the particle born at time zero. At 20 a second, 120 ms gives floor(2.4)
        // + 1 = 3, born at 0, 50 and 100 ms.
        const int due = std::min(total_, static_cast<int>(std::floor(since * rate_ / 1000.0)) + 1);
        while (emitted_ < due) {
            const double born = startMs_ + delayMs_ + emitted_ * 1000.0 / rate_;
            emit(born);
        }
    }
    std::erase_if(particles_, [&](Particle& p) {
        if (step(p, nowMs)) return false;
        p.image->removeSelf();
        return true;
    });
    if (finished()) group_->removeSelf();
}

}  // namespace tessary::platform
