// The throat of an axial blade row's passage: the narrowest section between
// one blade and the next, which sets the flow the row can pass.
#pragma once

namespace h2 {

// A blade of an axial row on its mean stream surface. The camber line is a
// circular arc from the inlet metal angle to the exit metal angle (degrees
// from the axis, signed alike), and the thickness grows from the leading
// edge's diameter to the largest thickness at x_tmax of the chord and falls
// to the trailing edge's diameter, parabolically on either side (the
// double-circular-arc blade for x_tmax = 0.5). Pitch and passage height vary
// linearly with the axial position from the leading to the trailing edge.
struct CascadeBlade {
    double chord = 0.0;
    double beta1 = 0.0, beta2 = 0.0;  // metal angles from the axis, degrees
    double t_le = 0.0, t_te = 0.0;    // edge diameters
    double t_max = 0.0, x_tmax = 0.5;
    double pitch_le = 0.0, pitch_te = 0.0;
    double height_le = 0.0, height_te = 0.0;
};

// A point of the blade at chord fraction u of its camber line (0 at the
// leading edge): its axial and tangential position from the leading edge,
// the camber line's angle there (radians from the axis), half the blade's
// thickness and that half thickness's rate along the camber line.
struct CamberPoint {
    double x = 0.0, y = 0.0;
    double angle = 0.0;
    double half = 0.0, half_rate = 0.0;
};
CamberPoint camber_point(const CascadeBlade& blade, double u);

// The convex (suction) surface of a blade whose camber line turns toward
// the axis (beta1 > beta2), at chord fraction u: the point half the
// thickness off the camber line on the side of the next blade (one pitch
// along +y), and the surface's own angle, radians from the axis.
struct SurfacePoint {
    double x = 0.0, y = 0.0;
    double angle = 0.0;
};
SurfacePoint suction_surface(const CascadeBlade& blade, double u);

struct CascadeThroat {
    double width = 0.0;   // between the blade surfaces
    double height = 0.0;  // the passage's height there
    double area = 0.0;    // of one passage: width times height
    double axial = 0.0;   // where it lies, fraction of the axial chord (0 at the leading edge)
};

// The smallest section width x height between a blade and its neighbour one
// pitch along: over every pair of points on the two camber lines, their
// distance less the two half thicknesses, times the height midway between
// them. Past a compressor blade's inlet the camber turns the blade away from
// the next blade's leading edge, but the blade thickens and the annulus
// narrows, so that the narrowest section lies inside the covered passage,
// not across the leading edges. A zero throat where the blade is not
// described (no chord, pitch or height) or its neighbours touch.
CascadeThroat cascade_throat(const CascadeBlade& blade);

}  // namespace h2
