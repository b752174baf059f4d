// The unique incidence of a supersonic axial cascade.
#include "physics/unique_incidence.h"

#include <cmath>

#include "numerics/bracketed_root.h"

namespace h2 {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int kScan = 32;           // feet tried along the suction surface before the root
constexpr double kFootTol = 1e-13;  // of the foot's chord fraction: near rounding

struct Foot {
    bool valid = false;
    double excess = 0.0;  // flow across the wave less that of one pitch upstream, per rho0 a0
    UniqueIncidence at;
};

// The wave from the suction surface's point at chord fraction u through the
// next leading edge, the inlet angle its simple wave gives, and the excess
// of the flow across it.
Foot foot(const CascadeBlade& bl, double M1, double k, double x_te, double u) {
    const SurfacePoint a = suction_surface(bl, u);
    // The Mach line through the next leading edge: its angle from the axis
    // less the surface's is the Mach angle.
    const double line = std::atan2(bl.pitch_le - a.y, -a.x);
    const double mu = line - a.angle;
    if (!(mu > 0.0) || mu > kPi / 2.0) return {};
    const double M = 1.0 / std::sin(mu);
    const double beta1 = a.angle + prandtl_meyer(M, k) - prandtl_meyer(M1, k);
    if (!(beta1 > -kPi / 2.0) || !(beta1 < kPi / 2.0)) return {};
    // The wave's width normal to the flow at its foot, and the stream tube's
    // height at its mid point.
    const double normal = (bl.pitch_le - a.y) * std::cos(a.angle) + a.x * std::sin(a.angle);
    const double f = x_te > 0.0 ? a.x / 2.0 / x_te : 0.0;
    const double h = bl.height_le + (bl.height_te - bl.height_le) * f;
    const double excess = isentropic_flux(M, k) * normal * h -
                          isentropic_flux(M1, k) * bl.pitch_le * std::cos(beta1) * bl.height_le;
    return {true, excess, {beta1 / kDeg, u, a.x, a.y, a.angle / kDeg, M}};
}

}  // namespace

double prandtl_meyer(double M, double k) {
    if (!(M > 1.0)) return 0.0;
    const double g = std::sqrt((k + 1.0) / (k - 1.0)), m = std::sqrt(M * M - 1.0);
    return g * std::atan(m / g) - std::atan(m);
}

double isentropic_flux(double M, double k) {
    return M * std::pow(1.0 + (k - 1.0) / 2.0 * M * M, -(k + 1.0) / (2.0 * (k - 1.0)));
}

UniqueIncidence unique_incidence(const CascadeBlade& bl, double M1, double k) {
    if (!(M1 > 1.0) || !(k > 1.0) || !(bl.chord > 0.0) || !(bl.pitch_le > 0.0) || !(bl.height_le > 0.0) ||
        !(bl.height_te > 0.0) || !(bl.beta1 >= bl.beta2) || !std::isfinite(bl.beta1 + bl.beta2))
        return {};
    const double x_te = camber_point(bl, 1.0).x;
    // Near the leading edge only a strong wave reaches the next blade's edge,
    // and the simple wave through it would turn the inlet so far from the
    // axis that a pitch passes less than the wave does (the excess is
    // positive); farther back the wave weakens. Where the excess changes
    // sign (with a subsonic axial Mach number, first from positive to
    // negative) lies the covered wave's foot.
    Foot last{};
    for (int n = 1; n <= kScan; ++n) {
        const double u = static_cast<double>(n) / kScan;
        const Foot now = foot(bl, M1, k, x_te, u);
        if (last.valid && now.valid && (last.excess > 0.0) != (now.excess > 0.0)) {
            const double u = illinois_root(
                [&](double x) {
                    const Foot f = foot(bl, M1, k, x_te, x);
                    return f.valid ? f.excess : std::nan("");
                },
                last.at.u, last.excess, now.at.u, now.excess, kFootTol);
            const Foot root = foot(bl, M1, k, x_te, u);
            return root.valid ? root.at : UniqueIncidence{};
        }
        last = now;
    }
    return {};
}

}  // namespace h2
