// PLACEHOLDER: replaced by the advertising manager's implementation.
#include "code/kvads.h"

namespace tessary {

KvAds::KvAds(platform::Runtime& runtime, Settings& settings, KvSound& sound,
             const SoundCatalogue& sounds, KvEnterprise& enterprise)
    : runtime_(runtime),
      settings_(settings),
      sound_(sound),
      sounds_(sounds),
      enterprise_(enterprise) {}
void KvAds::initialize() {}
void KvAds::resume() {}
void KvAds::run() {}
bool KvAds::canShowVungle() const {
    return true;
}
bool KvAds::isVungleAdAvailable() const {
    return true;
}
bool KvAds::canPlayVungleToday() {
    return true;
}
void KvAds::playVungle() {}

}  // namespace tessary
