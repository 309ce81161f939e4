/*
 * Picks the logical screen by model prefix first, by pixel aspect ratio otherwise.
 */
#include "config.h"

namespace tessary {

ContentSize chooseContentArea(const std::string& deviceModel, int pixelWidth, int pixelHeight) {
    const auto startsWith = [&](const char* prefix) { return deviceModel.rfind(prefix, 0) == 0; };
    if (startsWith("iPad")) return {360, 480};
    // "iPad" also starts with "iP", so its test must stay above.
    if (startsWith("iP") && pixelHeight > 960) return {320, 568};
    if (startsWith("iP")) return {320, 480};
    // A width of 0 ends at 320 x 480; 1080 x 1920 gives 1.78, hence 320 x 570.
    const double ratio = pixelWidth > 0 ? static_cast<double>(pixelHeight) / pixelWidth : 0;
    if (ratio >= 1.7) return {320, 570};
    if (ratio >= 1.6) return {320, 512};
    return {320, 480};
}

}  // namespace tessary
