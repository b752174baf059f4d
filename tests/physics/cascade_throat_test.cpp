// The throat of an axial cascade's passage against the plane geometry of
// its blades worked by hand.
#include "physics/cascade_throat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Flat plates 4 mm thick at 45 degrees, 50 mm apart, 100 mm long: the
// passage between parallel walls is s cos(45) - t = 31.355 mm wide, over
// its constant height of 0.1 m.
TEST(CascadeThroat, ParallelPlatesOpenThePitchNormalToThemLessTheirThickness) {
    h2::CascadeBlade plate;
    plate.chord = 0.1;
    plate.beta1 = plate.beta2 = 45.0;
    plate.t_le = plate.t_te = plate.t_max = 0.004;
    plate.pitch_le = plate.pitch_te = 0.05;
    plate.height_le = plate.height_te = 0.1;
    const h2::CascadeThroat t = h2::cascade_throat(plate);
    const double width = 0.05 * std::cos(45.0 * std::acos(-1.0) / 180.0) - 0.004;
    EXPECT_NEAR(t.width, width, 1e-5 * width);
    EXPECT_NEAR(t.area, width * 0.1, 1e-5 * width * 0.1);
}

// Thin circular arcs from 50 to 30 degrees, chord 0.1 m, pitch 0.06 m: the
// arc's radius is c / (2 sin 10) = 0.2879385 m about the centre (R sin 50,
// -R cos 50) from the leading edge. The next blade's leading edge (0, 0.06)
// lies 0.0417865 m outside that circle, its foot at 41.99 degrees, inside
// the arc; the other edges lie farther (0.060, 0.060 and 0.050062 m). The
// camber turns the blade away from the next leading edge: the throat is
// 8.3 % wider than the opening across the leading edges, s cos 50 =
// 0.0385673 m.
TEST(CascadeThroat, ThinArcsNarrowestFromTheNextLeadingEdgeToTheCamberLine) {
    h2::CascadeBlade arc;
    arc.chord = 0.1;
    arc.beta1 = 50.0;
    arc.beta2 = 30.0;
    arc.pitch_le = arc.pitch_te = 0.06;
    arc.height_le = arc.height_te = 1.0;
    const h2::CascadeThroat t = h2::cascade_throat(arc);
    EXPECT_NEAR(t.width, 0.0417865, 2e-6);
    EXPECT_NEAR(t.axial,
                0.5 * 0.2879385 *
                    (std::sin(50.0 * std::acos(-1.0) / 180.0) - std::sin(41.987 * std::acos(-1.0) / 180.0)) /
                    (0.2879385 * (std::sin(50.0 * std::acos(-1.0) / 180.0) - 0.5)),
                0.01);
    // Without a chord or a height there is no passage.
    arc.chord = 0.0;
    EXPECT_EQ(h2::cascade_throat(arc).area, 0.0);
}

// The suction surface of a thick circular arc from 50 to 30 degrees (chord
// 0.1 m, edges 1 mm, 8 mm at 40 % of the chord): at chord fraction u it lies
// on the convex side, R + t(u)/2 from the arc's centre (R sin 50, -R cos 50),
// t(u) the parabolic thickness, along the radius through the camber line's
// point at angle 50 - 20 u; its angle is that of the surface's own tangent,
// here its points a small step either side.
TEST(CascadeThroat, ASuctionSurfaceLiesHalfTheThicknessOutsideTheArcAlongItsTangent) {
    const double pi = std::acos(-1.0), deg = pi / 180.0, R = 0.1 / (2.0 * std::sin(10.0 * deg));
    h2::CascadeBlade arc;
    arc.chord = 0.1;
    arc.beta1 = 50.0;
    arc.beta2 = 30.0;
    arc.t_le = arc.t_te = 0.001;
    arc.t_max = 0.008;
    arc.x_tmax = 0.4;
    const double xc = R * std::sin(50.0 * deg), yc = -R * std::cos(50.0 * deg);
    for (const double u : {0.05, 0.3, 0.6, 0.9}) {
        const double d = u < 0.4 ? (0.4 - u) / 0.4 : (u - 0.4) / 0.6;
        const double half = (0.001 + 0.007 * (1.0 - d * d)) / 2.0, b = (50.0 - 20.0 * u) * deg;
        const h2::SurfacePoint p = h2::suction_surface(arc, u);
        EXPECT_NEAR(p.x, xc - (R + half) * std::sin(b), 1e-12) << u;
        EXPECT_NEAR(p.y, yc + (R + half) * std::cos(b), 1e-12) << u;
        const h2::SurfacePoint a = h2::suction_surface(arc, u - 1e-6), c = h2::suction_surface(arc, u + 1e-6);
        EXPECT_NEAR(p.angle, std::atan2(c.y - a.y, c.x - a.x), 1e-8) << u;
    }
}

}  // namespace
