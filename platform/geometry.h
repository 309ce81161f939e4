#pragma once

#include <algorithm>
#include <cstdint>

namespace tessary::platform {

// A point in content units (or pixels, where a function says so).
struct Point {
    double x = 0;
    double y = 0;
};

// An axis-aligned box; a point on an edge lies inside.
struct Bounds {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;

    bool contains(Point p) const {
        return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    }
    bool empty() const { return xMax < xMin || yMax < yMin; }
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }

    // The smallest box holding both; an empty box is the neutral element.
    Bounds unite(const Bounds& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return {std::min(xMin, other.xMin), std::min(yMin, other.yMin), std::max(xMax, other.xMax),
                std::max(yMax, other.yMax)};
    }
    Bounds intersect(const Bounds& other) const {
        return {std::max(xMin, other.xMin), std::max(yMin, other.yMin), std::min(xMax, other.xMax),
                std::min(yMax, other.yMax)};
    }
    static Bounds none() { return {0, 0, -1, -1}; }
};

// An RGBA colour, 0 to 255 per channel.
struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    friend bool operator==(const Color&, const Color&) = default;
};

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this * other: apply `other` first, then this.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // Translation, then rotation (degrees, clockwise on screen), then scale, as display objects
    // use.
    static Affine compose(double x, double y, double rotationDegrees, double xScale, double yScale);
};

}  // namespace tessary::platform
