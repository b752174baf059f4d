// The throat of an axial blade row's passage.
#include "physics/cascade_throat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace h2 {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int kPoints = 241;        // along each camber line: the width's error is second order in the step
constexpr double kStraight = 1e-9;  // camber, radians, below which the camber line is straight

// Fraction of the largest thickness's rise above the edges at chord fraction u.
double thickness_shape(double u, double x_max) {
    const double m = std::clamp(x_max, 0.05, 0.95);
    const double d = u < m ? (m - u) / m : (u - m) / (1.0 - m);
    return 1.0 - d * d;
}

// Its rate along u.
double thickness_shape_rate(double u, double x_max) {
    const double m = std::clamp(x_max, 0.05, 0.95);
    return u < m ? 2.0 * (m - u) / (m * m) : -2.0 * (u - m) / ((1.0 - m) * (1.0 - m));
}

}  // namespace

CamberPoint camber_point(const CascadeBlade& bl, double u) {
    // The circular arc: the camber line's angle falls linearly along it, from
    // beta1 to beta2, on a radius R = c / (2 sin(theta / 2)).
    const double b1 = bl.beta1 * kDeg, theta = (bl.beta1 - bl.beta2) * kDeg;
    const bool straight = std::fabs(theta) < kStraight;
    const double R = straight ? 0.0 : bl.chord / (2.0 * std::sin(theta / 2.0));
    const double t_le = std::max(bl.t_le, 0.0), t_te = std::max(bl.t_te, 0.0);
    const double b = b1 - theta * u;
    const double x = straight ? u * bl.chord * std::cos(b1) : R * (std::sin(b1) - std::sin(b));
    const double y = straight ? u * bl.chord * std::sin(b1) : R * (std::cos(b) - std::cos(b1));
    const double edges = t_le + (t_te - t_le) * u;
    const double rise = std::max(bl.t_max - (t_le + (t_te - t_le) * bl.x_tmax), 0.0);
    // The camber line's length: the arc's R theta, the chord when straight.
    const double length = straight ? bl.chord : R * theta;
    const double rate = (t_te - t_le + rise * thickness_shape_rate(u, bl.x_tmax)) / 2.0 / length;
    return {x, y, b, (edges + rise * thickness_shape(u, bl.x_tmax)) / 2.0, rate};
}

SurfacePoint suction_surface(const CascadeBlade& bl, double u) {
    const CamberPoint c = camber_point(bl, u);
    // The offset curve P + h n of the arc, n its normal toward +y: the arc
    // turns clockwise by theta over its length, so the offset's tangent is
    // (1 + h theta / length) t + h' n.
    const double theta = (bl.beta1 - bl.beta2) * kDeg;
    const double length =
        std::fabs(theta) < kStraight ? bl.chord : bl.chord * (theta / 2.0) / std::sin(theta / 2.0);
    const double stretch = 1.0 + c.half * theta / length;
    return {c.x - c.half * std::sin(c.angle), c.y + c.half * std::cos(c.angle),
            c.angle + std::atan2(c.half_rate, stretch)};
}

CascadeThroat cascade_throat(const CascadeBlade& bl) {
    if (!(bl.chord > 0.0) || !(bl.pitch_le > 0.0) || !(bl.pitch_te > 0.0) || !(bl.height_le > 0.0) ||
        !(bl.height_te > 0.0) || !std::isfinite(bl.beta1 + bl.beta2))
        return {};
    std::array<CamberPoint, kPoints> p{};
    for (int k = 0; k < kPoints; ++k)
        p[static_cast<std::size_t>(k)] = camber_point(bl, static_cast<double>(k) / (kPoints - 1));
    const double x_te = p.back().x;
    // Axial fraction of a camber point: the pitch and height follow it.
    const auto fraction = [&](const CamberPoint& q) {
        return x_te > 0.0 ? std::clamp(q.x / x_te, 0.0, 1.0) : 0.0;
    };
    const auto pitch = [&](double f) { return bl.pitch_le + (bl.pitch_te - bl.pitch_le) * f; };
    const auto height = [&](double f) { return bl.height_le + (bl.height_te - bl.height_le) * f; };
    CascadeThroat best{};
    best.area = std::numeric_limits<double>::infinity();
    for (const CamberPoint& a : p) {
        const double fa = fraction(a);
        for (const CamberPoint& n : p) {
            const double fn = fraction(n);
            const double gap = std::hypot(n.x - a.x, n.y + pitch(fn) - a.y) - a.half - n.half;
            const double f = (fa + fn) / 2.0, h = height(f);
            if (gap * h < best.area) best = {gap, h, gap * h, f};
        }
    }
    return best.width > 0.0 && std::isfinite(best.area) ? best : CascadeThroat{};
}

}  // namespace h2
