// The unique incidence of supersonic cascades against plane geometry, the
// Prandtl-Meyer relation and continuity worked by hand (NACA Report 1135,
// eq. 171 for the Prandtl-Meyer angle, the isentropic mass flux from its
// eqs. 43-45).
#include "physics/unique_incidence.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = std::acos(-1.0), kDeg = kPi / 180.0;

double nu(double M, double k) {
    const double g = std::sqrt((k + 1.0) / (k - 1.0)), m = std::sqrt(M * M - 1.0);
    return g * std::atan(m / g) - std::atan(m);
}

// rho w over rho0 a0 at Mach number M.
double flux(double M, double k) {
    const double t = 1.0 / (1.0 + (k - 1.0) / 2.0 * M * M);  // T / T0
    return M * std::sqrt(t) * std::pow(t, 1.0 / (k - 1.0));
}

h2::CascadeBlade blade(double beta1, double beta2, double pitch) {
    h2::CascadeBlade b;
    b.chord = 0.1;
    b.beta1 = beta1;
    b.beta2 = beta2;
    b.pitch_le = b.pitch_te = pitch;
    b.height_le = b.height_te = 0.1;
    return b;
}

// Flat plates of no thickness take the supersonic flow along themselves:
// no wave leaves them, and the flow stays uniform at the inlet's Mach number
// (zero unique incidence at any Mach number, pitch and stagger).
TEST(UniqueIncidence, FlatPlatesTakeTheFlowAlongThemselves) {
    struct Case {
        double beta, pitch, M1, k;
    };
    for (const Case c :
         {Case{55.0, 0.05, 1.1, 1.4}, Case{60.0, 0.08, 1.3, 1.4}, Case{65.0, 0.04, 1.6, 1.3}}) {
        const h2::UniqueIncidence u = h2::unique_incidence(blade(c.beta, c.beta, c.pitch), c.M1, c.k);
        EXPECT_NEAR(u.beta1, c.beta, 1e-9) << c.beta;
        EXPECT_NEAR(u.mach, c.M1, 1e-9) << c.beta;
    }
    // A subsonic inlet has none.
    EXPECT_EQ(h2::unique_incidence(blade(55.0, 55.0, 0.05), 0.95, 1.4).beta1, 0.0);
}

// Thin circular arcs from 60 to 40 degrees, chord 0.1 m, on the radius
// c / (2 sin 10) about (R sin 60, -R cos 60) from the leading edge. The foot
// of the first covered wave lies on that circle with the circle's tangent as
// its surface angle; the Mach line from it (at the surface angle plus the
// Mach angle) meets the next leading edge (0, s); the inlet angle is the
// foot's turned back by the Prandtl-Meyer expansion from M1 to the foot's
// Mach number; and one pitch far upstream passes what crosses the wave,
// both from one total state, the stream tube's height on the wave taken
// midway along it. The suction surface turning away from the flow, the
// inlet angle lies between the arc's angle at the leading edge and the
// foot's; where the stream tube narrows (a tenth over the axial chord), the
// pitch passes less, and the flow meets the blade farther from the axis.
TEST(UniqueIncidence, ThinArcsMeetTheFlowAtTheAngleTheirFirstCoveredWaveAdmits) {
    const double k = 1.4, s = 0.06, b1 = 60.0, R = 0.1 / (2.0 * std::sin(10.0 * kDeg));
    const double xc = R * std::sin(b1 * kDeg), yc = -R * std::cos(b1 * kDeg);
    double straight_tube = 0.0;
    for (const double narrowing : {0.0, 0.1}) {
        for (const double M1 : {1.1, 1.25, 1.4}) {
            h2::CascadeBlade arc = blade(b1, 40.0, s);
            arc.height_te = arc.height_le * (1.0 - narrowing);
            const h2::UniqueIncidence u = h2::unique_incidence(arc, M1, k);
            ASSERT_GT(u.beta1, 0.0) << M1;
            EXPECT_NEAR(std::hypot(u.x - xc, u.y - yc), R, 1e-9) << M1;
            EXPECT_NEAR(u.surface, std::atan2(xc - u.x, u.y - yc) / kDeg, 1e-7) << M1;
            const double line = (u.surface + std::asin(1.0 / u.mach) / kDeg) * kDeg;
            EXPECT_NEAR((0.0 - u.x) * std::sin(line) - (s - u.y) * std::cos(line), 0.0, 1e-9) << M1;
            EXPECT_NEAR(u.beta1, u.surface + (nu(u.mach, k) - nu(M1, k)) / kDeg, 1e-7) << M1;
            const double x_te = R * (std::sin(b1 * kDeg) - std::sin(40.0 * kDeg));
            const double h = 0.1 * (1.0 - narrowing * u.x / 2.0 / x_te);
            const double across =
                flux(u.mach, k) *
                ((s - u.y) * std::cos(u.surface * kDeg) + u.x * std::sin(u.surface * kDeg)) * h;
            const double upstream = flux(M1, k) * s * std::cos(u.beta1 * kDeg) * 0.1;
            EXPECT_NEAR(across / upstream, 1.0, 1e-7) << M1;
            EXPECT_LT(u.beta1, b1) << M1;
            EXPECT_GT(u.beta1, u.surface) << M1;
            if (M1 == 1.25 && narrowing == 0.0) straight_tube = u.beta1;
            if (M1 == 1.25 && narrowing > 0.0) {
                EXPECT_GT(u.beta1, straight_tube + 0.1);
            }
        }
    }
}

}  // namespace
