#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/random.h"

namespace tessary::platform {

// How the particles of one kind look and move. Units: content units, milliseconds and degrees;
// speeds are per second, except the spin, which is per frame of 1/60 s; fades are opacity per
// second.
struct ParticleType {
    std::string image;  // drawn at its logical size times the particle's scale
    double width = 0;
    double height = 0;
    // The pull of gravity: a weight of 1 accelerates a particle downwards by kGravity.
    double weight = 0;
    static constexpr double kGravity = 500;  // content units per second squared
    double startSpeed = 0;
    double speedVariation = 0;      // added: a random share of it, 0 to all
    double directionVariation = 0;  // spread around the emitter's heading, whole width
    double rotationVariation = 0;   // random start rotation, 0 to this
    double rotationChange = 0;      // spin, degrees a frame
    double startScale = 1;
    double scaleVariation = 0;       // added: a random share of it
    bool faceDirection = false;      // turns towards where it flies (the spin adds to that)
    bool killOutsideScreen = false;  // dropped once its box leaves the screen
    double lifeTimeMs = 1000;
    double startAlpha = 1;
    double fadeInSpeed = 0;   // opacity per second up to 1 from the start
    double fadeOutSpeed = 0;  // opacity per second (negative) after the fade-out delay
    double fadeOutDelayMs = 0;
};

// A point emitter that sends out particles of one type for a while and drives them, one call of
// `update` a frame. It draws into a group of its own inside `parent`: the particles are images
// there, in the group's coordinates, and the group goes when the emitter does or when the emitter
// has finished. The emitter itself draws nothing.
class ParticleEmitter {
  public:
    // `random` is the generator the spread is drawn from; it must outlive the emitter.
    ParticleEmitter(Group& parent, Random& random, double x, double y, double headingDegrees = 0);
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // What is emitted: `ratePerSecond` particles a second for `durationMs`, after `delayMs`.
    void attach(ParticleType type, double ratePerSecond, double durationMs, double delayMs = 0);
    // Where particles die when they are killed outside the screen: the screen, in content units.
    void setScreen(Bounds screen) { screen_ = screen; }
    // Starts one round of emission at `nowMs`; it does not repeat.
    void startOneShot(double nowMs);
    // Emits what is due and moves, spins, fades and drops the particles up to `nowMs`.
    void update(double nowMs);

    // Emission is over and every particle has gone: the group has been taken away.
    bool finished() const { return started_ && emitted_ >= total_ && particles_.empty(); }
    std::size_t liveParticles() const { return particles_.size(); }
    int emitted() const { return emitted_; }
    const Group& group() const { return *group_; }

  private:
    struct Particle {
        std::shared_ptr<Image> image;
        double bornMs = 0;
        double lastMs = 0;
        double vx = 0;  // content units per second
        double vy = 0;
        double spin = 0;  // degrees, on top of the heading when the type faces its direction
    };
    void emit(double atMs);
    // Advances one particle to `nowMs`; false once it has died.
    bool step(Particle& particle, double nowMs);
    double unit();  // 0 to 1

    std::shared_ptr<Group> group_;
    Random& random_;
    double x_;
    double y_;
    double heading_;
    ParticleType type_;
    double rate_ = 0;
    double durationMs_ = 0;
    double delayMs_ = 0;
    int total_ = 0;
    int emitted_ = 0;
    bool started_ = false;
    double startMs_ = 0;
    std::optional<Bounds> screen_;
    std::vector<Particle> particles_;
};

}  // namespace tessary::platform
