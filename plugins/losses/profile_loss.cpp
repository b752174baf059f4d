// Stand-in profile loss (model P), built once per element family as
// kmprf_t, kmprf_c, kmprf_r, kmprf_v, kmprf_u, kmprf_o, kmprf_i, kmprf_n,
// and for turbine rows once more with the Soderberg set as sodprf_t.
#include "physics/inducer_throat.h"
#include "plugins/losses/section_memo.h"
#include "plugins/losses/turbine_section.h"

namespace {

using namespace h2::losses;

// Leading-edge diameter over pitch of a turbine section: twice the case's
// leading-edge radius, else a mid-range value of the incidence correlation's
// cascades.
constexpr double kTypicalLeadingEdgeToPitch = 0.08;
double leading_edge_to_pitch(const Section& s, double t) {
    const double r = s.get(&bdLocals::cas_r1);
    return r > 0.0 && t > 0.0 ? 2.0 * r / t : kTypicalLeadingEdgeToPitch;
}
double leading_edge_to_pitch(const Section& s) { return leading_edge_to_pitch(s, pitch(s)); }

// Incidence of a turbine section in degrees, positive when the flow turns more
// than the blade (angles from the direction of rotation: a nozzle's flow
// arrives further round than its metal, a rotor's less far); 0 without a metal
// or flow angle.
double turbine_incidence(bool rotor, double b1, double b1g) {
    if (b1 == 0.0 || b1g == 0.0) return 0.0;
    return rotor ? b1g - b1 : b1 - b1g;
}
double turbine_incidence(const Section& s) {
    return turbine_incidence(is_rotor(s), s.get(&bdLocals::cas_B1), s.get(&bdLocals::cas_B1g));
}

// Moustapha, Kacker & Tremblay's (1990) incidence loss of the section.
double incidence_loss(const Section& s, double exit_axial) {
    return moustapha_incidence_loss(turbine_incidence(s), leading_edge_to_pitch(s),
                                    axial_angle(s.get(&bdLocals::cas_B1g)), exit_axial);
}

// Turbine rows, Soderberg set: Soderberg's loss of the deflection (Horlock
// 1966 / Dixon & Hall ch. 4) with its Reynolds-number factor, and Moustapha,
// Kacker & Tremblay's (1990) incidence loss off design; the share the end
// walls add left to the secondary model.
void soderberg_profile(const Section& s) {
    const double b1 = inlet_angle(s), b2 = exit_angle(s);
    // A rotor's exit angle comes folded to below 90: its deflection runs
    // through the axial direction.
    const double deflection = is_rotor(s) ? 180.0 - b1 - b2 : b1 - b2;
    const double w2 = s.get(&bdLocals::flow_w2);
    const double Re = reynolds(s, w2, chord(s));
    const double zeta =
        soderberg_loss(deflection) * soderberg_reynolds_factor(Re) + incidence_loss(s, axial_angle(b2));
    const double XP = s.put(&bdLocals::los_XP, 100.0 * zeta);
    update_turbine_phi(s, s.get(&bdLocals::los_GM), XP, s.get(&bdLocals::los_XS), s.get(&bdLocals::los_XA),
                       s.get(&bdLocals::flow_w1), w2);
}

// Turbine rows, Kacker-Okapuu family: Ainley-Mathieson's nozzle and impulse
// charts blended by the inlet metal angle, with Kacker & Okapuu's (1982) 2/3
// factor, thickness correction, channel acceleration, hub shock, supersonic
// drag rise and Reynolds-number factor, at design incidence; off design
// Moustapha, Kacker & Tremblay's (1990) incidence loss is added. The
// pressure-loss coefficient becomes an energy loss at the exit Mach number.
// What the blade and its exit angle fix of the profile loss: the blend of
// Ainley-Mathieson's charts and Moustapha's chi per degree of incidence.
struct ProfileShape {
    double amdc, chi_per_degree;
};
constinit SectionMemo<6, ProfileShape> kept_profile_shapes;

void kacker_okapuu_profile(const Section& section) {
    // A copy of the caller's section that no call can reach: its checked
    // place is read once, not again after each call out of this function.
    const Section s = section;
    const double exit_axial = axial_angle(exit_angle(s));
    // The blade's pitch, chord, metal angle and kind, and the relative
    // speeds, each read once.
    const double t = pitch(s), c = chord(s), b1g = s.get(&bdLocals::cas_B1g);
    const bool rotor = is_rotor(s);
    const double w1 = s.get(&bdLocals::flow_w1), w2 = s.get(&bdLocals::flow_w2);
    ko::ProfileInputs in{};
    in.pitch_chord = pitch_chord(s, t, c);
    in.inlet_metal_deg = signed_inlet_axial(rotor, b1g);
    in.exit_deg = exit_axial;
    in.thickness_chord = thickness_chord(s);
    in.inlet_mach = inlet_mach(s, w1);
    in.exit_mach = exit_mach(s);
    in.hub_tip = inlet_hub_tip(s);
    in.rotor = rotor;
    in.p1_over_p2 = static_pressure_ratio(s);
    in.kappa = kappa(s);
    in.reynolds = reynolds(s, w2, c);
    const double d_over_s = leading_edge_to_pitch(s, t), metal_axial = axial_angle(b1g);
    const ProfileShape shape = kept_profile_shapes(
        s, {in.pitch_chord, in.inlet_metal_deg, in.exit_deg, in.thickness_chord, d_over_s, metal_axial},
        [&]() -> ProfileShape {
            return {
                ko::amdc_profile_loss(in.pitch_chord, in.inlet_metal_deg, in.exit_deg, in.thickness_chord),
                moustapha_chi_per_degree(d_over_s, metal_axial, exit_axial)};
        });
    const double Y = ko::profile_loss(in, shape.amdc) +
                     moustapha_incidence_loss_of(turbine_incidence(rotor, s.get(&bdLocals::cas_B1), b1g),
                                                 shape.chi_per_degree);
    const double XP =
        s.put(&bdLocals::los_XP, 100.0 * ko::energy_loss_of_pressure_loss(Y, in.exit_mach, in.kappa));
    update_turbine_phi(s, s.get(&bdLocals::los_GM), XP, s.get(&bdLocals::los_XS), s.get(&bdLocals::los_XA),
                       w1, w2);
}

void turbine_profile(const Section& s) {
    if (kSoderbergSet)
        soderberg_profile(s);
    else
        kacker_okapuu_profile(s);
}

// Compressor cascades: Lieblein's equivalent diffusion ratio and wake
// momentum thickness (Lieblein 1959; Aungier 2003) give the profile
// total-pressure loss coefficient.
double cascade_profile_loss(const Section& s) {
    const double b2 = s.get(&bdLocals::cas_B2) != 0.0 ? s.get(&bdLocals::cas_B2) : exit_metal_angle(s);
    return lieblein_profile_loss(axial_angle(inlet_angle(s)), axial_angle(b2), solidity(s));
}

// Axial compressor rows: the host adds the secondary loss to los__om and
// turns the coefficient into phi itself.
void axial_compressor_profile(const Section& s) {
    const double omega = cascade_profile_loss(s);
    s.put(&bdLocals::los_om, omega);
    s.put(&bdLocals::los_XP, 100.0 * omega);
}

// Deswirler vanes: the same cascade loss, charged to the inlet kinetic energy.
void deswirler_profile(const Section& s) {
    s.put(&bdLocals::los_XP, clamp_finite(100.0 * cascade_profile_loss(s), 0.0, kLargestLossPct));
    update_passage_phi(s);
}

// Hydraulic diameter of a passage of height h and width w.
double hydraulic_diameter(double h, double w) { return h > 0.0 && w > 0.0 ? 2.0 * h * w / (h + w) : 0.0; }

// The choking loss of an impeller's inducer (Aungier 2000), J/kg: its
// throat is the helical inducer's opening less the leading edges' thickness
// (twice cas__r1) over the inducer height, each ring weighed by its sonic
// flux against this section's, the sonic area A* the area normal to w1 that
// passes the flow, rho1 w1 A = G, shrunk by the isentropic area ratio A/A*
// of the relative inlet Mach number; the pressure loss becomes an enthalpy
// loss at the inlet's relative total density. 0 for a stator or an
// undescribed inducer.
double inducer_choke_loss(const Section& s) {
    const double d1 = s.get(&bdLocals::bld_d1), l1 = s.get(&bdLocals::bld_l1), z = s.get(&bdLocals::bld_z);
    // A streamline meets the blade where the inducer's helix passes its
    // radius r1: the mean radius's angle follows from its own.
    const double r1 = s.get(&bdLocals::flow_r1);
    const double beta_m = h2::helical_inducer_mean_angle(s.get(&bdLocals::cas_B1g) - 90.0, r1, d1);
    const double throat = h2::helical_inducer_throat(d1, l1, beta_m, z, 2.0 * s.get(&bdLocals::cas_r1));
    const double rho1 = s.get(&bdLocals::isd_Ro1), w1 = s.get(&bdLocals::flow_w1),
                 p1 = s.get(&bdLocals::isd_p1);
    const double g = s.get(&bdLocals::elem_G1), k = kappa(s);
    if (!is_rotor(s) || !(throat > 0.0) || !(rho1 > 0.0) || !(p1 > 0.0) || !(w1 > 0.0) || !(g > 0.0))
        return 0.0;
    // The perfect gas's speed of sound of the inlet's static state.
    const double p_over_rho = p1 / rho1;
    const double mach = w1 / std::sqrt(k * p_over_rho);
    const double area_ratio = sonic_area_ratio(mach, k);
    if (!(area_ratio > 0.0)) return 0.0;
    const double sonic_area = g / (rho1 * w1 * area_ratio);
    const double inlet_area = kPi * d1 * l1 * std::fabs(std::sin(inlet_angle(s) * kDegree));
    const double contraction = std::sqrt(inlet_area / throat);
    // Relative total over static at the inlet.
    const double stag = 1.0 + (k - 1.0) / 2.0 * mach * mach;
    // The throat as this section's sonic flux sees it: each ring passes the
    // flux of its own relative total temperature, which the rothalpy raises
    // by omega^2 (r^2 - r^2_section) / (2 c_p); on the isentrope the sonic
    // flux goes as T0r^((k + 1) / (2 (k - 1))).
    const double rt0 = p_over_rho * stag;  // R T0r of the section
    const double exponent = (k + 1.0) / (2.0 * (k - 1.0));
    const double sonic_throat = h2::helical_inducer_sonic_flow(
        d1, l1, beta_m, z, 2.0 * s.get(&bdLocals::cas_r1), std::fabs(s.get(&bdLocals::bld_wp)), r1,
        [&](double rise) { return std::pow(std::fmax(1.0 + (k - 1.0) / k * rise / rt0, 0.0), exponent); });
    const double omega = aungier_choke_loss_coefficient(contraction, sonic_throat / sonic_area);
    // The relative dynamic head per total density.
    const double head = p_over_rho * (std::pow(stag, k / (k - 1.0)) - 1.0) / std::pow(stag, 1.0 / (k - 1.0));
    return omega * head;
}

// Jansen's skin friction over an impeller's passage, J/kg: his blade length
// on the case's meridional length (the chord) and his hydraulic diameter of
// the exit's and the inducer's channels, the blade angles the section's
// metal angles, at his mean velocity of the inducer tip's and the exit's
// speeds. A radial inlet's inducer has no height of its own.
double impeller_friction_loss(const Section& s) {
    const InducerTip tip = inducer_tip(s);
    const double d1 = s.get(&bdLocals::bld_d1), l1 = s.get(&bdLocals::bld_l1);
    const double d1t = 2.0 * tip.r, d1h = d1t > d1 ? std::max(d1 - l1, 0.0) : d1t;
    const double beta1 = s.get(&bdLocals::cas_B1g) - 90.0, beta2 = exit_metal_angle(s) - 90.0;
    double dh = jansen_hydraulic_diameter(s.get(&bdLocals::bld_d2), beta2, s.get(&bdLocals::bld_l2),
                                          s.get(&bdLocals::bld_z), d1t, d1h, beta1);
    // An exit without width or blades: the passage's own channel.
    if (!(dh > 0.0)) dh = hydraulic_diameter(passage_height(s), pitch(s));
    const double length = jansen_blade_length(chord(s), beta1, beta2);
    const double w = jansen_mean_velocity(tip.c, s.get(&bdLocals::flow_c2), tip.w, s.get(&bdLocals::flow_w2));
    return jansen_friction_loss(dh > 0.0 ? length / dh : 0.0, w);
}

// Centrifugal rows, the set of Oh, Yoon & Chung (1997): Jansen's skin
// friction over the blade passage (Jansen 1967), and Conrad's incidence loss
// on the incidence cas__B1g - cas__B1; on an impeller Aungier's choking loss
// of its inducer as well. A vaned diffuser's friction runs along its chord
// at the mean of its speeds in and out.
void centrifugal_profile(const Section& s) {
    const double w1 = s.get(&bdLocals::flow_w1), w2 = s.get(&bdLocals::flow_w2);
    double friction = 0.0;
    if (is_rotor(s)) {
        friction = impeller_friction_loss(s);
    } else {
        const double dh_pass = hydraulic_diameter(passage_height(s), pitch(s));
        friction = jansen_friction_loss(dh_pass > 0.0 ? chord(s) / dh_pass : 0.0, (w1 + w2) / 2.0);
    }
    const double b1 = s.get(&bdLocals::cas_B1), b1g = s.get(&bdLocals::cas_B1g);
    // Without both angles there is no incidence to charge.
    const double incidence = b1 != 0.0 && b1g != 0.0 ? b1g - b1 : 0.0;
    const double dh = friction + conrad_incidence_loss(w1, incidence) + inducer_choke_loss(s);
    s.put(&bdLocals::los_XP, loss_percent(dh, w1));
    update_passage_phi(s);
}

void vaneless_profile(const Section& s) {
    s.put(&bdLocals::los_XP, loss_percent(vaneless_flow(s).loss, s.get(&bdLocals::flow_c1)));
    update_passage_phi(s);
}

// U-bends: Darcy-Weisbach friction along the half turn of a bend whose
// curvature radius equals its hydraulic diameter (twice the channel width).
void u_bend_profile(const Section& s) {
    const double c1 = s.get(&bdLocals::flow_c1), c2 = s.get(&bdLocals::flow_c2);
    // Half a turn of radius R0 = D0: L/D0 = pi.
    const double ld = passage_height(s) > 0.0 ? kPi : 0.0;
    s.put(&bdLocals::los_XP, loss_percent(duct_friction_loss(ld, (c1 + c2) / 2.0), c1));
    update_passage_phi(s);
}

// Outlet volutes: the meridional kinetic energy that enters the scroll is
// lost (Weber, C.R. & Koronowski, M.E. (1986), "Meanline performance
// prediction of volutes in centrifugal compressors", ASME 86-GT-216).
void outlet_volute_profile(const Section& s) {
    const double w1 = s.get(&bdLocals::flow_w1);
    const double cm = s.get(&bdLocals::flow_c1s);
    s.put(&bdLocals::los_XP, loss_percent(cm * cm / 2.0, w1));
    update_passage_phi(s);
}

// Inlet volutes: the scroll turns the flow through 90 degrees into the
// machine, a bend of curvature radius equal to its hydraulic diameter
// (Idelchik, diagram 6-1), charged to the exit velocity.
constexpr double kInletTurning = 90.0;
void inlet_volute_profile(const Section& s) {
    s.put(&bdLocals::los_XP,
          clamp_finite(100.0 * idelchik_bend_loss(kInletTurning, 1.0), 0.0, kLargestLossPct));
    update_passage_phi(s);
}

void profile_loss(bdLocals* block, int element, int section) {
    const Section s(block, element, section);
    if (!s.ok()) return;
    switch (kFamily) {
        case H2_FAMILY_TURBINE:
            turbine_profile(s);
            break;
        case H2_FAMILY_AXIAL_COMPRESSOR:
            axial_compressor_profile(s);
            break;
        case H2_FAMILY_CENTRIFUGAL:
            centrifugal_profile(s);
            break;
        case H2_FAMILY_VANELESS_DIFFUSER:
            vaneless_profile(s);
            break;
        case H2_FAMILY_U_BEND:
            u_bend_profile(s);
            break;
        case H2_FAMILY_OUTLET_VOLUTE:
            outlet_volute_profile(s);
            break;
        case H2_FAMILY_INLET_VOLUTE:
            inlet_volute_profile(s);
            break;
        default:
            deswirler_profile(s);
            break;
    }
}

constexpr const char* note_text() {
    switch (kFamily) {
        case H2_FAMILY_TURBINE:
            return kSoderbergSet
                       ? "<note>P: Soderberg turbine profile loss with Moustapha-Kacker-Tremblay (1990) "
                         "incidence loss</note>"
                       : "<note>P: Kacker-Okapuu (1982) profile loss on Ainley-Mathieson charts (Aungier "
                         "fit), "
                         "Moustapha-Kacker-Tremblay (1990) incidence; t/c 0.2"
                         "</note>";
        case H2_FAMILY_AXIAL_COMPRESSOR:
            return "<note>P: Lieblein diffusion-ratio profile loss</note>";
        case H2_FAMILY_CENTRIFUGAL:
            return "<note>P: Oh-Yoon-Chung (1997) set: Jansen skin friction, Conrad incidence; Aungier "
                   "(2000) inducer choke</note>";
        case H2_FAMILY_VANELESS_DIFFUSER:
            return "<note>P: Stanitz (1952) 1-D wall friction march, C_f 0.005</note>";
        case H2_FAMILY_U_BEND:
            return "<note>P: U-bend wall friction (Darcy-Weisbach)</note>";
        case H2_FAMILY_OUTLET_VOLUTE:
            return "<note>P: Weber-Koronowski meridional dump</note>";
        case H2_FAMILY_INLET_VOLUTE:
            return "<note>P: Idelchik 90-degree turning loss</note>";
        default:
            return "<note>P: Lieblein diffusion-ratio vane loss</note>";
    }
}

void profile_note(int size, char* buffer) { write_note(size, buffer, note_text()); }

}  // namespace

H2_LOSS_MODEL_ENTRY(InitProfLos, H2_LOSS_P, profile_loss, profile_note)
