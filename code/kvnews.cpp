// PLACEHOLDER: replaced by the news bulletin's implementation.
#include "code/kvnews.h"

namespace tessary {

KvNews::KvNews(platform::Runtime& runtime, Settings& settings)
    : runtime_(runtime), settings_(settings) {}
void KvNews::initialize() {}
void KvNews::run() {}

}  // namespace tessary
