// The quantities of one blade or passage section that several models read,
// and the bookkeeping that turns the section's losses into its velocity
// coefficient and energy loss the way the host's wrappers read them.
#pragma once

#include <algorithm>
#include <cmath>

#include "physics/inducer_throat.h"
#include "plugins/losses/correlations.h"
#include "plugins/losses/loss_access.h"

namespace h2::losses {

// Velocity coefficient never below this: the losses are bounded, so is phi.
inline constexpr double kSmallestPhi = 0.3;
// Loss sums (percent) beyond which a passage model is not believed.
inline constexpr double kLargestLossPct = 90.0;
// Reynolds number taken when the case has no fluid to give a viscosity.
inline constexpr double kDefaultReynolds = 1e6;

inline double square(double x) { return x * x; }

// The inlet flow angle, the metal angle where the flow angle is not set.
inline double inlet_angle(const Section& s) {
    const double b1 = s.get(&bdLocals::cas_B1);
    return b1 != 0.0 ? b1 : s.get(&bdLocals::cas_B1g);
}

// The exit angle as the models see it: cas__B2 (the host folds it to at most
// 90 for the turbine models), else the gauging angle folded the same way.
inline double exit_angle(const Section& s) {
    const double b2 = s.get(&bdLocals::cas_B2);
    if (b2 != 0.0) return b2;
    const double b2a = s.get(&bdLocals::cas_B2a);
    return b2a > 90.0 ? 180.0 - b2a : b2a;
}

// The exit metal angle of a compressor cascade.
inline double exit_metal_angle(const Section& s) {
    const double g = s.get(&bdLocals::cas_B2g);
    return g != 0.0 ? g : s.get(&bdLocals::cas_B2a);
}

inline bool is_rotor(const Element& e) { return e.get(&bdLocals::bld_wp) != 0.0; }

// Chord, preferring the axial chord where the model asks for it.
inline double chord(const Section& s) { return s.get(&bdLocals::cas_b); }
inline double axial_chord(const Section& s) {
    const double bx = s.get(&bdLocals::cas_bx);
    return bx > 0.0 ? bx : chord(s);
}
inline double pitch(const Section& s) { return s.get(&bdLocals::cas_t); }

// Mean passage height (blade height or channel width).
inline double passage_height(const Element& e) {
    const double l1 = e.get(&bdLocals::bld_l1), l2 = e.get(&bdLocals::bld_l2);
    if (l1 > 0.0 && l2 > 0.0) return (l1 + l2) / 2.0;
    return std::max(l2, l1);
}

// Solidity chord/pitch; 1 where the cascade is not described.
inline double solidity(const Section& s) {
    const double b = chord(s), t = pitch(s);
    if (b > 0.0 && t > 0.0) return b / t;
    const double tb = s.get(&bdLocals::cas_tb);
    return tb > 0.0 ? 1.0 / tb : 1.0;
}

// Kinematic viscosity at the section's exit state, or not a number.
inline double exit_viscosity(const Section& s) {
    return fluid_value(s.block(), kViscosity, s.get(&bdLocals::isd_p2), s.get(&bdLocals::isd_i2));
}

// Reynolds number of a run `length` at `velocity`; kDefaultReynolds when the
// fluid cannot give a viscosity or the run is not described.
inline double reynolds(const Section& s, double velocity, double length) {
    const double nu = exit_viscosity(s);
    if (!(nu > 0.0) || !(velocity > 0.0) || !(length > 0.0)) return kDefaultReynolds;
    return finite_or(velocity * length / nu, kDefaultReynolds);
}

// Isentropic exponent at the section's inlet; 1.4 when unknown.
inline double kappa(const Section& s) {
    const double k = s.get(&bdLocals::isd_k);
    if (k > 1.0 && k < 2.0) return k;
    const double f = fluid_value(s.block(), kKappa, s.get(&bdLocals::isd_p1), s.get(&bdLocals::isd_i1),
                                 s.get(&bdLocals::elem_af));
    return f > 1.0 && f < 2.0 ? f : 1.4;
}

// Relative exit Mach number: flow__Mw2, else w2/a2.
inline double exit_mach(const Section& s) {
    const double m = s.get(&bdLocals::flow_Mw2);
    if (m > 0.0) return m;
    const double a2 = s.get(&bdLocals::isd_a2);
    return a2 > 0.0 ? s.get(&bdLocals::flow_w2) / a2 : 0.0;
}

// Relative inlet Mach number: w1/a1.
inline double inlet_mach(const Section& s, double w1) {
    const double a1 = s.get(&bdLocals::isd_a1);
    return a1 > 0.0 ? w1 / a1 : 0.0;
}
inline double inlet_mach(const Section& s) { return inlet_mach(s, s.get(&bdLocals::flow_w1)); }

// The pressure difference that drives flow over an open blade tip: the mean
// blade loading rho s c_m |dw_u| / b_x (the Euler blade force per unit span
// over the axial chord),
// Pa; cm the mean axial speed, dwu the change of relative swirl.
inline double tip_loading(double rho, double pitch, double bx, double cm, double dwu) {
    return bx > 0.0 ? rho * pitch * std::fabs(cm * dwu) / bx : 0.0;
}
inline double tip_loading(const Section& s, double rho) {
    const double cm = (s.get(&bdLocals::flow_c1z) + s.get(&bdLocals::flow_c2z)) / 2.0;
    const double dwu = s.get(&bdLocals::flow_w1u) - s.get(&bdLocals::flow_w2u);
    return tip_loading(rho, pitch(s), axial_chord(s), cm, dwu);
}

// Impellers. The Euler work u2 c2u - u1 c1u of the section.
inline double euler_work(const Section& s) {
    return s.get(&bdLocals::flow_u2) * s.get(&bdLocals::flow_c2u) -
           s.get(&bdLocals::flow_u1) * s.get(&bdLocals::flow_c1u);
}

// An open impeller: a rotor with radial sections and no shroud teeth.
inline bool open_impeller(const Element& e) {
    return is_rotor(e) && e.get(&bdLocals::elem_sectType) == 1.0 &&
           std::trunc(e.get(&bdLocals::clrn_Zrr)) < 1.0;
}

// The width b* of the vaneless space an impeller discharges into over its
// exit width: the inlet width of the diffuser that follows it (a vaneless
// diffuser, elem__stagType 2, or a vaned one, a stator with radial
// sections), else 1, a space as wide as the exit.
inline constexpr double kBladeRowType = 1.0;
inline constexpr double kVanelessDiffuserType = 2.0;
inline double diffuser_width_ratio(const Element& e) {
    const int k = e.index() + 1;
    const double type = e.get_of(&bdLocals::elem_stagType, k);
    const bool vaned = type == kBladeRowType && e.get_of(&bdLocals::elem_sectType, k) == 1.0 &&
                       e.get_of(&bdLocals::bld_wp, k) == 0.0;
    const double b3 = e.get_of(&bdLocals::bld_l1, k), b2 = e.get(&bdLocals::bld_l2);
    if ((type != kVanelessDiffuserType && !vaned) || !(b3 > 0.0) || !(b2 > 0.0)) return 1.0;
    return b3 / b2;
}

// Inducer tip and hub radii of an impeller: its inlet mean diameter bld__d1
// plus and less its inlet blade height bld__l1, halved.
inline double inducer_tip_radius(const Element& e) {
    return (e.get(&bdLocals::bld_d1) + e.get(&bdLocals::bld_l1)) / 2.0;
}
inline double inducer_hub_radius(const Element& e) {
    return std::max((e.get(&bdLocals::bld_d1) - e.get(&bdLocals::bld_l1)) / 2.0, 0.0);
}

// Radii of the section at inlet and exit: the streamline radii, else the
// mean diameters.
inline double inlet_radius(const Section& s) {
    const double r = s.get(&bdLocals::flow_r1);
    return r > 0.0 ? r : s.get(&bdLocals::bld_d1) / 2.0;
}
inline double exit_radius(const Section& s) {
    const double r = s.get(&bdLocals::flow_r2);
    return r > 0.0 ? r : s.get(&bdLocals::bld_d2) / 2.0;
}

// The flow at an impeller's inducer tip, where the blade diffuses most: the
// section's inlet triangle carried to the tip radius as a free vortex of
// uniform meridional speed; a radial inlet's tip is its inlet diameter. An
// inducer without a described height keeps the section's own inlet.
struct InducerTip {
    double r = 0.0;  // radius, m
    double w = 0.0;  // relative speed, m/s
    double c = 0.0;  // absolute speed, m/s
};
inline InducerTip inducer_tip(const Section& s) {
    const double r1 = inlet_radius(s);
    const double cm = s.get(&bdLocals::flow_c1s), cu = s.get(&bdLocals::flow_c1u);
    const double rt =
        inducer_tip_diameter(s.get(&bdLocals::bld_d1), s.get(&bdLocals::bld_l1), s.get(&bdLocals::cas_t1)) /
        2.0;
    if (rt > 0.0 && r1 > 0.0 && s.get(&bdLocals::bld_l1) > 0.0)
        return {rt, inducer_tip_relative_speed(cm, cu, r1, std::fabs(s.get(&bdLocals::flow_u1)) / r1, rt),
                std::hypot(cm, cu * r1 / rt)};
    return {r1, s.get(&bdLocals::flow_w1), s.get(&bdLocals::flow_c1)};
}

// Coppage's diffusion factor of an impeller section, taken at the inducer
// tip: its relative speed and its diameter over the exit diameter.
inline double impeller_diffusion_factor(const Section& s) {
    const double r2 = exit_radius(s);
    const InducerTip tip = inducer_tip(s);
    return coppage_diffusion_factor(tip.w, s.get(&bdLocals::flow_w2), std::fabs(s.get(&bdLocals::flow_u2)),
                                    euler_work(s), s.get(&bdLocals::bld_z), r2 > 0.0 ? tip.r / r2 : 0.0);
}

// Vaneless diffusers: Stanitz's one-dimensional march with friction on both
// walls (NACA TN 2610, 1952) at the Fanning coefficient kSkinFriction, from
// the inlet state to the exit density the solve last found (the inlet's on
// the first pass); its dissipation is the loss, charged to c1.
inline VanelessExit vaneless_flow(const Section& s) {
    const double rho1 = s.get(&bdLocals::isd_Ro1), rho2 = s.get(&bdLocals::isd_Ro2);
    const double l1 = s.get(&bdLocals::bld_l1), l2 = s.get(&bdLocals::bld_l2);
    return vaneless_march(inlet_radius(s), exit_radius(s), l1 > 0.0 ? l1 : l2, l2 > 0.0 ? l2 : l1, rho1,
                          rho2 > 0.0 ? rho2 : rho1, s.get(&bdLocals::flow_c1s), s.get(&bdLocals::flow_c1u),
                          kSkinFriction);
}

// Turbine rows. The losses are percentages of the exit kinetic energy, so
// the energy coefficient is phi^2 = 100 / (100 + GM XP + XS + XA), the value
// the host relaxes towards; the energy loss follows the host's own rule,
// (1 - phi^2) max(w1^2, w2^2) / 2.
//
// From the section's los__GM, los__XP, los__XS and los__XA as they stand, gm,
// XP, XS and XA (a model hands in those it has just written), and its
// relative speeds flow__w1 and flow__w2, w1 and w2.
inline void update_turbine_phi(const Section& s, double gm, double XP, double XS, double XA, double w1,
                               double w2) {
    // Before the trans model first ran its weight is still unset: full weight.
    const double weight = gm > 0.0 ? gm : 1.0;
    const double sum = weight * XP + XS + XA;
    const double phi2 = std::max(100.0 / (100.0 + clamp_finite(sum, 0.0, 1e3)), square(kSmallestPhi));
    s.put(&bdLocals::los_Los, std::sqrt(phi2));
    const double w_max2 = std::max(square(w1), square(w2));
    s.put(&bdLocals::enrg_dhb, (1.0 - phi2) * w_max2 / 2.0);
}
inline void update_turbine_phi(const Section& s, double gm, double XP, double XS, double XA) {
    update_turbine_phi(s, gm, XP, XS, XA, s.get(&bdLocals::flow_w1), s.get(&bdLocals::flow_w2));
}
inline void update_turbine_phi(const Section& s) {
    update_turbine_phi(s, s.get(&bdLocals::los_GM), s.get(&bdLocals::los_XP), s.get(&bdLocals::los_XS),
                       s.get(&bdLocals::los_XA));
}

// The velocity whose kinetic energy the host's wrapper of each passage family
// charges with the loss.
inline double family_velocity(const Section& s) {
    switch (kFamily) {
        case H2_FAMILY_VANELESS_DIFFUSER:
        case H2_FAMILY_U_BEND:
            return s.get(&bdLocals::flow_c1);
        case H2_FAMILY_INLET_VOLUTE:
            return s.get(&bdLocals::flow_w2);
        default:
            return s.get(&bdLocals::flow_w1);
    }
}

// Other passages. The losses are percentages of the kinetic energy of the
// family's velocity v, so phi^2 = 1 - (XP + XS + XA)/100 and the energy loss
// is (1 - phi^2) v^2 / 2, the host's own rule for these families. A U-bend
// also carries the value as the element's loss enrg__dhub.
inline void update_passage_phi(const Section& s) {
    const double sum = s.get(&bdLocals::los_XP) + s.get(&bdLocals::los_XS) + s.get(&bdLocals::los_XA);
    const double phi2 = std::max(1.0 - clamp_finite(sum, 0.0, kLargestLossPct) / 100.0, square(kSmallestPhi));
    s.put(&bdLocals::los_Los, std::sqrt(phi2));
    const double dh = (1.0 - phi2) * square(family_velocity(s)) / 2.0;
    s.put(&bdLocals::enrg_dhb, dh);
    if (kFamily == H2_FAMILY_U_BEND) s.put(&bdLocals::enrg_dhub, dh);
}

// A loss dh as a percentage of the kinetic energy of velocity v.
inline double loss_percent(double dh, double v) {
    if (!(v > 0.0) || !std::isfinite(v)) return 0.0;
    return clamp_finite(100.0 * dh / (v * v / 2.0), 0.0, kLargestLossPct);
}

}  // namespace h2::losses
