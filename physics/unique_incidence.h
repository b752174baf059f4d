// The unique incidence of an axial cascade met by a supersonic relative flow
// whose axial component is subsonic: the inlet flow angle fixed by the
// suction surface ahead of the first covered Mach wave.
#pragma once

#include "physics/cascade_throat.h"

namespace h2 {

// Where the first covered Mach wave leaves the suction surface and the
// inlet flow angle it fixes.
struct UniqueIncidence {
    double beta1 = 0.0;  // inlet relative flow angle, degrees from the axis (0: none)
    double u = 0.0;      // the wave's foot on the suction surface, chord fraction of the camber line
    double x = 0.0, y = 0.0;
    double surface = 0.0;  // the suction surface's angle there, degrees from the axis
    double mach = 0.0;     // the Mach number there
};

// The unique incidence of the cascade `blade` (its camber turning toward the
// axis, beta1 > beta2 >= 0 in the blade's own sense) at the relative inlet
// Mach number M1 > 1, for a perfect gas of isentropic exponent k. Each
// blade's suction surface turns the flow ahead of the covered passage; the
// waves it sends upstream form a simple wave, so that along it the flow
// angle and Prandtl-Meyer angle keep beta + nu(M) = beta1 + nu(M1). The
// first covered wave is the Mach line (at beta + mu from the axis) from the
// suction surface through the next blade's leading edge (0, pitch_le); the
// flow crossing it, uniform in the simple wave, is the flow of one pitch
// far upstream: rho w |AB| sin(mu) h_AB = rho1 w1 s cos(beta1) h1 (the
// stream tube's height h taken at the wave's mid point, linear between the
// blade's edges as the throat takes it), from one relative total state. A
// flat plate takes the flow along itself (beta1 its angle); a cambered
// blade's suction surface, turning away from the flow, passes the inlet at
// an angle between its leading edge's surface angle and the foot's. Zero
// beta1 where M1 <= 1, the camber is negative, or no wave reaches the next
// leading edge from the surface. The leading edge's bluntness (its bow wave)
// is left out.
// Sources: Levine, P. (1957), "Two-dimensional inflow conditions for a
// supersonic compressor with curved blades", J. Appl. Mech. 24; Lichtfuss,
// H. J. & Starken, H. (1974), "Supersonic cascade flow", Prog. Aerospace
// Sci. 15; Cumpsty, N. A. (1989), Compressor Aerodynamics, Longman.
UniqueIncidence unique_incidence(const CascadeBlade& blade, double M1, double k);

// Prandtl-Meyer angle of a perfect gas, radians (0 at M <= 1).
double prandtl_meyer(double M, double k);

// Mass flux of a perfect gas at Mach number M over that of its total state,
// rho w / (rho0 a0) = M (1 + (k - 1) M^2 / 2)^(-(k + 1) / (2 (k - 1))).
double isentropic_flux(double M, double k);

}  // namespace h2
