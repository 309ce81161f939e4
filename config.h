#pragma once

#include <string>

namespace tessary {

// The logical screen chosen once at launch by device class; the first row that holds wins.
struct ContentSize {
    double width;
    double height;
};

ContentSize chooseContentArea(const std::string& deviceModel, int pixelWidth, int pixelHeight);

}  // namespace tessary
