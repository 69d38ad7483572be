/*
 * Implements the rectangle union and the affine transform operations that need more than a line.
 * Boxes are built from minimum and maximum edges, and matrices follow the column layout given by
 * apply(), so rotation(), concat() and inverse() must agree on it.
 */
#include "engine/base/Geometry.h"

#include <algorithm>
#include <numbers>

namespace eng {

Rect Rect::unionWith(const Rect& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(float degrees) {
    // Exact values for the quarter turns keep boxes of turned nodes clean.
    double r = -static_cast<double>(degrees) * std::numbers::pi / 180.0;
    // fmod keeps the sign, so -90 is lifted to 270 and gives cs = 0, sn = 1; 450 becomes 90.
    double m = std::fmod(static_cast<double>(degrees), 360.0);
    if (m < 0) m += 360.0;
    float cs, sn;
    if (m == 0)
        cs = 1, sn = 0;
    else if (m == 90)
        cs = 0, sn = -1;
    else if (m == 180)
        cs = -1, sn = 0;
    else if (m == 270)
        cs = 0, sn = 1;
    else
        cs = static_cast<float>(std::cos(r)), sn = static_cast<float>(std::sin(r));
    return {cs, sn, -sn, cs, 0, 0};
}

Rect AffineTransform::apply(const Rect& r) const {
    // All four corners are needed, since a rotation can make any of them the extreme one.
    Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                 apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

bool AffineTransform::invertible() const {
    float det = determinant();
    // The isfinite test also rejects NaN and overflowed determinants.
    return std::isfinite(det) && std::fabs(det) > 1e-12f;
}

AffineTransform AffineTransform::inverse() const {
    float det = determinant();
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The new offset is the old one sent through the inverted matrix and negated: scaling by 2
    // with tx = 10 gives ia = 0.5 and tx = -5.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

} // namespace eng
