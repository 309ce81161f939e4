// The sound wrapper: the back-end each target uses, silence until the sound switch is applied,
// and the catalogue of the thirteen effects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/kvsound.h"
#include "fakes.h"

namespace tessary {
namespace {

using testing::FakeSounds;

// Checks KvSound against two recording back ends, so that a sound sent to the wrong one is
// noticed. The table pairs each target with its back end; the first test loads, plays and sets the
// volume through KvSound and looks at both recorders after each step. The catalogue tests then
// load the effects through a KvSound and compare the files recorded, and the files played, with
// the expected list.
struct TargetCase {
    const char* target;
    bool eventSounds;  // else the mixer
};
const TargetCase kTargets[] = {
    {"apple", false}, {"google", true},   {"amazon", true},
    {"nook", false},  {"windows", false}, {"none", false},
};

TEST(KvSound, EachTargetUsesItsBackEndAndStaysSilentUntilAllowed) {
    for (const TargetCase& c : kTargets) {
        SCOPED_TRACE(c.target);
        FakeSounds mixer;
        FakeSounds events;
        KvSound sound(testing::targetNamed(c.target), mixer, events);
        FakeSounds& used = c.eventSounds ? events : mixer;
        FakeSounds& unused = c.eventSounds ? mixer : events;

        const platform::SoundHandle click = sound.loadSound("sounds/click.wav");
        EXPECT_EQ(used.files, std::vector<std::string>{"sounds/click.wav"});
        EXPECT_TRUE(unused.files.empty());

        // Loaded but not yet allowed: the progress model has not applied the switch.
        EXPECT_FALSE(sound.canPlaySound);
        // The handle is valid, so only the switch can keep this silent. Nothing is held back for
        // later either: once allowed, the list below has one entry, not two.
        sound.playSound(click);
        EXPECT_TRUE(used.played.empty());

        sound.canPlaySound = true;
        sound.playSound(click);
        EXPECT_EQ(used.played, std::vector<std::string>{"sounds/click.wav"});

        sound.canPlaySound = false;
        sound.playSound(click);
        EXPECT_EQ(used.played.size(), 1u);

        sound.setVolume(0);
        EXPECT_EQ(used.volume, 0);
        // The other back end keeps its starting volume of 1.
        EXPECT_EQ(unused.volume, 1);
        sound.setVolume(1);
        EXPECT_EQ(used.volume, 1);
        EXPECT_TRUE(unused.played.empty());
    }
}

TEST(SoundCatalogue, LoadsTheThirteenEffectsInOrderFromTheAssets) {
    testing::TestRuntime rt;
    KvSound sound(platform::Target::None, rt.runtime.mixer(), rt.runtime.eventSounds());
    const SoundCatalogue catalogue = loadSoundCatalogue(sound, rt.runtime);

    std::vector<std::string> expected;
    for (const char* name : {"click", "clack", "right", "wrong", "coins", "tap0", "tap1", "tap2",
                             "tap3", "tap4", "tap5", "tap6", "tap7"})
        expected.push_back(rt.runtime.assetPath(std::string("sounds/") + name + ".wav"));
    EXPECT_EQ(rt.sounds->files, expected);

    // Each handle plays its own file.
    sound.canPlaySound = true;
    // Listed in the same order as `expected`, so two handles swapped in the catalogue would show
    // up as two files out of place.
    const std::vector<platform::SoundHandle> handles{
        catalogue.click,  catalogue.clack,  catalogue.right,  catalogue.wrong,  catalogue.coins,
        catalogue.tap[0], catalogue.tap[1], catalogue.tap[2], catalogue.tap[3], catalogue.tap[4],
        catalogue.tap[5], catalogue.tap[6], catalogue.tap[7]};
    for (platform::SoundHandle h : handles)
        sound.playSound(h);
    EXPECT_EQ(rt.sounds->played, expected);
}

TEST(SoundCatalogue, UsesEventSoundsOnTheAndroidStores) {
    testing::TestRuntime rt;
    KvSound sound(platform::Target::Google, rt.runtime.mixer(), rt.runtime.eventSounds());
    loadSoundCatalogue(sound, rt.runtime);
    // Five named effects and eight taps.
    EXPECT_EQ(rt.eventSounds->files.size(), 13u);
    EXPECT_TRUE(rt.sounds->files.empty());
}

}  // namespace
}  // namespace tessary
