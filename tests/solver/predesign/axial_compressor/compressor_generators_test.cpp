// Module generators of axial compressors and fans on the perfect-gas
// stand-in: the set-up against hand numbers (continuity fixed point, outlet
// annulus, blade speed, stage count), the generated module as a machine
// (target, continuity, Euler work), and the record values they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "solver/predesign/compressor_generators.h"
#include "solver/predesign/point_reason.h"
#include "solver/predesign/predesign_tables.h"
#include "solver/solver_api.h"
#include "tests/solver/predesign/axial_compressor/compressor_case.h"
#include "tests/support/case_fixture.h"

namespace {

using h2::predesign::AxCompDesign;
using h2::predesign::AxFanDesign;
using h2::test::kI0;
using h2::test::kP0;
using h2::test::kTruncatedPi;

// A module's model case (one section, room for 13 elements) as the composer
// hands it over, with record 0 and its prerequisite block set by hand in a
// table of the test's own.
class Generator : public h2::test::PathCaseTest {
protected:
    void SetUp() override {
        PathCaseTest::SetUp();
        tables_ = std::make_unique<h2::predesign::PredesignTables>();
        scope_ = std::make_unique<h2::predesign::ScopedPredesignTables>(tables_.get());
        tables_->count = 1;
        h2::test::make_compressor_case(12);
        b = block();
        b->cyld_ns = 0;
        b->RELAX = 1.0;
        b->acc_limit = 1e-9;
        b->IM = 500;
        b->elem_p0[0] = kP0;
        b->elem_i0[0] = kI0;
        b->cas_B1[0][0] = 0.0;  // axial
        b->prereq_ref = prereq();
        double* p = prereq();
        p[37] = 0.2;   // axial gap per chord
        p[38] = 0.01;  // radial clearance per height
        p[34] = 1.0;   // guide-vane relative pitch
        p[40] = 0.05;
        p[41] = 0.02;
        PD_module& r = rec();
        r.type = COMP_AXIAL;
        r.Dflag = 0;
        r.Gflag = 1;
        r.PD_LIM_lower[PD_LIM_STG] = 1.0;
        r.PD_LIM_upper[PD_LIM_STG] = 5.0;
        r.PD_LIM_upper[PD_LIM_DS] = 10.0;
        r.bladeDensity = 7800.0;
    }
    void TearDown() override {
        scope_.reset();
        PathCaseTest::TearDown();
    }
    PD_module& rec(int m = 0) { return tables_->modules[m]; }
    void tables_count(int n) { tables_->count = n; }
    h2::predesign::PredesignTables* tables_ptr() { return tables_.get(); }
    double* prereq() { return tables_->prereq[0]; }
    // The inlet element carries the flow G by continuity at its own
    // annulus (perfect gas: rho = p cp / (R h)).
    void expect_inlet_continuity(double G) const {
        const double rho = b->isd_p2[0][0] * h2::test::kCp / (287.5 * b->isd_i2[0][0]);
        const double flow = rho * b->flow_c2z[0][0] * kTruncatedPi * b->bld_d2[0] * b->bld_l2[0];
        EXPECT_NEAR(flow / G, 1.0, 1e-6);
    }

    // Hub 0.45 m held, first-row height 0.1 m, HT 0.3, KZ 0.95, 1200 rad/s,
    // 20 kg/s, outlet static 170000 Pa.
    void compressor() {
        PD_module& r = rec();
        r.PD_VAL[PD_VAR_D] = 0.45;
        r.PD_VAL[PD_VAR_CZ] = 0.10;
        r.PD_VAL[PD_VAR_HT] = 0.30;
        r.PD_VAL[PD_VAR_KU] = 1.0;
        r.PD_VAL[PD_VAR_KZ] = 0.95;
        b->bld_wp[0] = 1200.0;
        b->elem_G1[0] = 20.0;
        b->cyld_p2n = 170000.0;
    }

    // A fan record: hub 0.5 m held, first-row height 0.2 m, axial speed
    // ratio KZ, 600 rad/s, 40 kg/s of axial inflow to the static target p2.
    PD_module& fan(double KZ, double p2) {
        PD_module& r = rec();
        r.type = COMP_FAN;
        r.PD_VAL[PD_VAR_D] = 0.5;
        r.PD_VAL[PD_VAR_CZ] = 0.20;
        r.PD_VAL[PD_VAR_KZ] = KZ;
        prereq()[33] = 0.5;
        b->bld_wp[0] = 600.0;
        b->elem_G1[0] = 40.0;
        b->cas_B1[0][0] = 90.0;
        b->cyld_p2n = p2;
        return r;
    }

    bdLocals* b = nullptr;

private:
    std::unique_ptr<h2::predesign::PredesignTables> tables_;
    std::unique_ptr<h2::predesign::ScopedPredesignTables> scope_;
};

TEST_F(Generator, CompressorSetUpAndTheModuleItConverges) {
    compressor();
    ASSERT_EQ(AxCompDesign(0), 0) << b->err_text;
    // Continuity fixed point of the inlet: c = G / (rho(c) pi l d) on the
    // isentrope (settled to 1e-6 at the inlet height the passes left).
    EXPECT_NEAR(b->flow_c1z[0][0], 98.73334, 1e-4);
    expect_inlet_continuity(20.0);
    // Mean blade speed from the mean of inlet and outlet heights (l_out 0.0734189).
    EXPECT_NEAR(b->flow_c1z[0][0] / b->elem_cz_[0], 322.0257, 1e-4);
    // 51332.836 J/kg at 0.3 U^2 per stage: ceil(1.650) = 2 stages.
    ASSERT_EQ(b->cyld_ns, 4);
    EXPECT_EQ(rec().elemsPerStage, 2);
    EXPECT_NEAR(b->isd_p2[4][0], 170000.0, 170000.0 * 2e-8);
    double work = 0.0;
    for (int e = 1; e <= 4; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(b->elem_moduleNum[e], 0.0);
        EXPECT_EQ(b->elem_G1[e], 20.0);
        EXPECT_EQ(b->elem_G2[e], 20.0);
        // KZ 0.95 changes the axial velocity from stage to stage: a row in front
        // given the next stage's velocity (instead of the one it was sized
        // with) would miss this by the change.
        const double G = b->isd_Ro2[e][0] * b->flow_c2z[e][0] * kTruncatedPi * b->bld_d2[e] * b->bld_l2[e];
        EXPECT_NEAR(G, 20.0, 20.0 * 1e-6);
        EXPECT_NEAR(b->bld_Rh2[e], 0.225, 1e-15);
        EXPECT_NEAR(b->cas_t[e][0] * b->bld_z[e], kTruncatedPi * b->bld_d2[e], 1e-14);
        EXPECT_NEAR(b->cas_r1[e][0], 0.05 * b->cas_b[e][0], 1e-15);
        // The gap from the last pass's chord; the final geometry's diameter moves it in the 10th digit.
        EXPECT_NEAR(b->clrn_d1[e], 0.2 * b->cas_b[e % 2 == 1 ? e : e - 1][0], 1e-6 * b->clrn_d1[e]);
        if (e % 2 == 1) work += b->flow_u2[e][0] * b->flow_c2u[e][0] - b->flow_u1[e][0] * b->flow_c1u[e][0];
    }
    // Equal stage work (KU 1): the loadings go with the inverse square of the blade speeds.
    const double w1 = b->elem_Ht[1] * b->flow_u2[1][0] * b->flow_u2[1][0];
    EXPECT_NEAR(b->elem_Ht[3] * b->flow_u2[3][0] * b->flow_u2[3][0], w1, 1e-9 * w1);
    EXPECT_EQ(b->strs_g_b[2], 7800.0);
    EXPECT_EQ(b->bld_wp[2], 0.0);
    EXPECT_EQ(b->elem_p2[4], 170000.0);
    // Euler work is the total-enthalpy rise (the passes ran on radii 0.25 m: no gravity head).
    EXPECT_NEAR(b->isd_i2x[4][0] - kI0, work, 1e-9 * work);
    // Loss-free rows: the outlet on the inlet isentrope.
    const double p_is = kP0 * std::pow(b->isd_i2x[4][0] / kI0, 3.5);
    EXPECT_NEAR(b->isd_p2x[4][0], p_is, 1e-9 * p_is);
    EXPECT_FALSE(std::isnan(b->cyld_eff));

    // The generated module as a design solve takes it: the compressor pass in
    // every iteration keeps the target and the blade counts.
    const double z1 = b->bld_z[1];
    b->cyld_VART = 1;
    b->IGM = 5;
    b->IPP = b->IP = 0;
    ASSERT_EQ(bestXN(), 0);
    EXPECT_NEAR(b->isd_p2[4][0], 170000.0, 170000.0 * 2e-8);
    EXPECT_EQ(b->bld_z[1], z1);
    for (int e = 1; e <= 4; ++e) {
        const double G = b->isd_Ro2[e][0] * b->flow_c2z[e][0] * kTruncatedPi * b->bld_d2[e] * b->bld_l2[e] *
                         b->los_Fp[e][0];
        EXPECT_NEAR(G, 20.0, 20.0 * 1e-6) << e;
    }
}

TEST_F(Generator, CompressorRefusesWhatTheRecordForbids) {
    struct Case {
        const char* name;
        void (*spoil)(PD_module&, bdLocals*);
        int result;
        bool zero_power;
    };
    const Case cases[] = {
        {"Gflag 2", [](PD_module& r, bdLocals*) { r.Gflag = 2; }, 102, false},
        {"50 stages", [](PD_module& r, bdLocals*) { r.PD_VAL[PD_VAR_HT] = 0.01; }, 101, true},  // exactly 50
        {"no work", [](PD_module& r, bdLocals*) { r.PD_VAL[PD_VAR_HT] = 0.0; }, 101, true},
        {"stage count below the limit", [](PD_module& r, bdLocals*) { r.PD_LIM_lower[PD_LIM_STG] = 3.0; },
         101, true},
        {"tip above the limit", [](PD_module& r, bdLocals*) { r.PD_LIM_upper[PD_LIM_DS] = 0.5; }, 101, true},
        {"Mach number above the limit",
         [](PD_module& r, bdLocals*) {
             r.PD_LIM_lower[PD_LIM_MACH] = 0.1;
             r.PD_LIM_upper[PD_LIM_MACH] = 0.5;
         },
         101, false},
        {"more elements than the case holds",
         [](PD_module& r, bdLocals*) {
             r.restoreFlag = 1;
             r.PD_VAL[PD_VAR_HT] = 0.06;  // 9 stages: 19 elements
         },
         101, true},
        // A first row 5 mm high would need more than half the speed of sound.
        {"inlet too fast", [](PD_module& r, bdLocals*) { r.PD_VAL[PD_VAR_CZ] = 0.005; }, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compressor();
        PD_module saved = rec();
        c.spoil(rec(), b);
        b->cyld_Nc = b->cyld_eff = 1.0;
        b->err_text[0] = '\0';
        EXPECT_EQ(AxCompDesign(0), c.result);
        EXPECT_EQ(b->cyld_Nc == 0.0 && b->cyld_eff == 0.0, c.zero_power);
        EXPECT_EQ(std::string(b->err_text),
                  c.result == 3 ? "ERRCODE_CORRUPTED_DATA: in solver/predesign/axcompdesign line 387" : "");
        rec() = saved;
    }
}

TEST_F(Generator, FiftyStagesAreRefusedEvenWhereTheyFit) {
    ASSERT_EQ(free_probdata(), 0);
    h2::test::make_compressor_case(102);
    b = block();
    b->RELAX = 1.0;
    b->acc_limit = 1e-9;
    b->prereq_ref = prereq();
    compressor();
    rec().PD_LIM_upper[PD_LIM_STG] = 60.0;
    rec().PD_VAL[PD_VAR_HT] = 0.01;  // 51332.8 J/kg over 0.01 U^2 = 49.5: 50 stages
    b->cyld_Nc = b->cyld_eff = 1.0;
    EXPECT_EQ(AxCompDesign(0), 101);
    EXPECT_EQ(b->cyld_Nc, 0.0);
    EXPECT_EQ(b->cyld_eff, 0.0);
}

TEST_F(Generator, InletGuideVaneTakesTheInletAngle) {
    compressor();
    rec().Vflag = 1;
    b->cas_B1[0][0] = 60.0;
    ASSERT_EQ(AxCompDesign(0), 0) << b->err_text;
    ASSERT_EQ(b->cyld_ns, 5);
    // The flow enters the guide vane axially, through the vane's inlet
    // annulus: continuity there (the first estimate, 98.73 m/s on the first
    // row's height, would carry 4 % more than the flow).
    expect_inlet_continuity(20.0);
    // The guide vane's outlet carries the flow through the annulus its
    // final geometry gives it, and the first rotor's inlet triangle is that
    // outlet at the same station.
    const double rho = b->isd_p2[1][0] * h2::test::kCp / (287.5 * b->isd_i2[1][0]);
    const double flow =
        rho * b->flow_c2z[1][0] * kTruncatedPi * b->bld_d2[1] * b->bld_l2[1] * b->los_Fp[1][0];
    EXPECT_NEAR(flow / 20.0, 1.0, 1e-6);
    EXPECT_EQ(b->flow_c1z[2][0], b->flow_c2z[1][0]);
    EXPECT_EQ(b->bld_d1[2], b->bld_d2[1]);
    EXPECT_EQ(b->bld_l1[2], b->bld_l2[1]);
    EXPECT_NEAR(b->cas_A2[1][0], 60.0, 1e-12);
    EXPECT_NEAR(b->flow_c1u[2][0], b->flow_c2z[1][0] / std::tan(60.0 * 0.01745329), 1e-9);
    EXPECT_NEAR(b->isd_p2[5][0], 170000.0, 170000.0 * 2e-8);
}

TEST_F(Generator, RestoreFlagAcceptsLimits) {
    compressor();
    rec().PD_LIM_lower[PD_LIM_STG] = 3.0;
    rec().PD_LIM_upper[PD_LIM_DS] = 0.5;
    rec().restoreFlag = 1;
    EXPECT_EQ(AxCompDesign(0), 0);
    EXPECT_EQ(b->cyld_ns, 4);
}

TEST_F(Generator, GuideVanesAndAFollowingModule) {
    compressor();
    rec().Vflag = 3;
    ASSERT_EQ(AxCompDesign(0), 0) << b->err_text;
    ASSERT_EQ(b->cyld_ns, 6);
    EXPECT_EQ(b->bld_wp[1], 0.0);
    EXPECT_EQ(b->bld_wp[2], 1200.0);
    EXPECT_EQ(b->bld_wp[6], 0.0);
    EXPECT_NEAR(b->isd_p2[6][0], 170000.0, 170000.0 * 2e-8);
    // Axial outflow from the outlet guide vane (the truncated factor's trace of swirl).
    EXPECT_NEAR(b->flow_c2u[6][0], 0.0, 1e-4);

    // Without guide vanes and with a module behind, the last stator's gap is five chords' rule.
    rec().Vflag = 0;
    tables_count(2);
    compressor();  // the composer's inputs again: the generator took the speed off element 0
    ASSERT_EQ(AxCompDesign(0), 0);
    EXPECT_NEAR(b->clrn_d1[4], 5.0 * 0.2 * b->cas_b[3][0], 1e-6 * b->clrn_d1[4]);
    EXPECT_NEAR(b->clrn_d1[2], 0.2 * b->cas_b[1][0], 1e-6 * b->clrn_d1[2]);
}

TEST_F(Generator, FanConvergesToTheStaticTarget) {
    PD_module& r = fan(1.0, 108000.0);
    b->RELAX = 3.0;
    ASSERT_EQ(AxFanDesign(0), 0) << b->err_text;
    EXPECT_EQ(b->cyld_ns, 1);
    EXPECT_EQ(r.elemsPerStage, 1);
    // The inlet section keeps the Newton solution of G = rho(c) c pi l d on the isentrope.
    EXPECT_NEAR(std::sqrt(2.0 * (kI0 - b->isd_i2[0][0])), 76.25417, 1e-5);
    // Target and running ratio both against the static inlet pressure.
    EXPECT_NEAR(b->isd_p2[1][0], 108000.0, 108000.0 * 2e-6);
    // Euler work from the inlet blade speed is the total-enthalpy rise.
    const double u1 = b->flow_u1[1][0];
    EXPECT_EQ(b->flow_u2[1][0], u1);
    EXPECT_NEAR(b->isd_i2x[1][0] - kI0, u1 * b->flow_c2u[1][0] - u1 * b->flow_c1u[1][0], 1e-9 * kI0);
    const double G = b->isd_Ro2[1][0] * b->flow_c2z[1][0] * kTruncatedPi * b->bld_d2[1] * b->bld_l2[1];
    EXPECT_NEAR(G, 40.0, 1e-12);
    EXPECT_NEAR(b->bld_z[1], std::trunc(kTruncatedPi * b->bld_d2[1] / (0.5 * 0.2 * 1.0)), 0.0);

    // A design solve of the generated fan: the fan pass keeps the target.
    b->cyld_VART = 1;
    b->IGM = 5;
    b->IPP = b->IP = 0;
    ASSERT_EQ(bestXN(), 0);
    EXPECT_NEAR(b->isd_p2[1][0], 108000.0, 108000.0 * 2e-6);

    struct Case {
        const char* name;
        void (*spoil)(h2::predesign::PredesignTables*, bdLocals*);
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"no chord rule", [](h2::predesign::PredesignTables* t, bdLocals*) { t->prereq[0][33] = 0.0; }, 3,
         ""},
        {"no axial inflow", [](h2::predesign::PredesignTables*, bdLocals* c) { c->cas_B1[0][0] = 0.0; }, 3,
         "ERRCODE_CORRUPTED_DATA: in solver/predesign/axfandesign line 195"},
        {"Gflag 5", [](h2::predesign::PredesignTables* t, bdLocals*) { t->modules[0].Gflag = 5; }, 102, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->err_text[0] = '\0';
        b->cas_B1[0][0] = 90.0;
        b->cas_tb[1][0] = 0.0;
        prereq()[33] = 0.5;
        rec().Gflag = 1;
        c.spoil(tables_ptr(), b);
        EXPECT_EQ(AxFanDesign(0), c.result);
        EXPECT_EQ(std::string(b->err_text), c.text);
    }
}

// The fan's exits that zero the machine's power: a rotor whose hub falls
// below the record's lowest hub diameter (tip held at 0.5 m, hub 0.5 - 2 l
// = 0.1 m) or whose tip passes the highest tip diameter (hub held, tip
// 0.5 + 2 l = 0.9 m), unless the point is a restored one; a target the
// work correction cannot reach in its passes (the small tip-held rotor
// against a ratio its fast inflow puts out of reach); a work that leaves
// the rotor without an outlet state, which says so. None of them writes the
// error text.
TEST_F(Generator, FanFailuresZeroThePowerAndLeaveNoErrorText) {
    struct Case {
        const char* name;
        int Dflag;
        double hub_low, tip_high;
        int restore;
        double G, ratio;
        int result;
    };
    const Case cases[] = {
        {"hub below the limit", 2, 0.11, 10.0, 0, 15.0, 1.02, 101},
        {"hub within the limit", 2, 0.09, 10.0, 0, 15.0, 1.02, 0},
        {"tip above the limit", 0, 0.0, 0.89, 0, 40.0, 1.06, 101},
        {"tip within the limit", 0, 0.0, 0.91, 0, 40.0, 1.06, 0},
        {"restored point", 0, 0.0, 0.89, 1, 40.0, 1.06, 0},
        {"a ratio out of reach", 2, 0.09, 10.0, 0, 40.0, 1.06, 1},
        {"no outlet state", 1, 0.0, 10.0, 0, 40.0, 1.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PD_module& r = fan(1.0, c.ratio * kP0);
        b->elem_G1[0] = c.G;
        r.Dflag = c.Dflag;
        r.PD_LIM_lower[PD_LIM_DH] = c.hub_low;
        r.PD_LIM_upper[PD_LIM_DS] = c.tip_high;
        r.restoreFlag = c.restore;
        b->cas_tb[1][0] = 0.0;
        b->err_text[0] = '\0';
        b->cyld_Nc = b->cyld_eff = 1.0;
        h2::predesign::clear_point_reason();
        EXPECT_EQ(AxFanDesign(0), c.result) << h2::predesign::point_reason_text();
        EXPECT_STREQ(b->err_text, "");
        if (c.result != 0) {
            EXPECT_EQ(b->cyld_Nc, 0.0);
            EXPECT_EQ(b->cyld_eff, 0.0);
            const std::string reason = h2::predesign::point_reason_text();
            EXPECT_EQ(reason.find("no outlet state") != std::string::npos, c.result == 3) << reason;
        } else {
            EXPECT_NEAR(b->isd_p2[1][0], c.ratio * kP0, 2e-6 * c.ratio * kP0);
        }
    }
}

// A fan of pressure ratio 1.017: scaling the work by the ratio error moved
// the ratio by about 2 % of its error a pass and ran out of passes; the
// secant step on the ratio meets the target, whatever the relaxation.
TEST_F(Generator, ALowRatioFanMeetsItsTargetAtHalfRelaxation) {
    PD_module& r = rec();
    r.type = COMP_FAN;
    r.PD_VAL[PD_VAR_D] = 0.5;
    r.PD_VAL[PD_VAR_CZ] = 0.20;
    r.PD_VAL[PD_VAR_KZ] = 1.0;
    prereq()[33] = 0.5;
    b->RELAX = 0.5;
    for (const double p2 : {99500.0, 103000.0}) {
        SCOPED_TRACE(p2);
        b->bld_wp[0] = 600.0;  // the generator takes the speed off element 0
        b->elem_G1[0] = 40.0;
        b->cyld_p2n = p2;
        b->cas_tb[1][0] = 0.0;
        b->cas_B1[0][0] = 90.0;
        ASSERT_EQ(AxFanDesign(0), 0);
        EXPECT_NEAR(b->isd_p2[1][0], p2, p2 * 2e-6);
    }
}

// A fan whose axial speed falls through the rotor (KZ 0.8): the rotor's
// inlet triangle is the inlet section's outlet, so continuity holds there
// (perfect gas, rho = p cp / (R h)) as it does at the inlet element.
TEST_F(Generator, FanRotorInletCarriesTheFlow) {
    fan(0.8, 106000.0);
    ASSERT_EQ(AxFanDesign(0), 0) << b->err_text;
    expect_inlet_continuity(40.0);
    const double rho1 = b->isd_p1[1][0] * h2::test::kCp / (287.5 * b->isd_i1[1][0]);
    const double flow = rho1 * b->flow_c1z[1][0] * kTruncatedPi * b->bld_d1[1] * b->bld_l1[1];
    EXPECT_NEAR(flow / 40.0, 1.0, 1e-6);
    // The rotor's inlet static state is the inlet's outlet, h = h0 - c^2/2.
    EXPECT_NEAR(b->isd_i1[1][0], kI0 - b->flow_c1[1][0] * b->flow_c1[1][0] / 2.0, 1e-9 * kI0);
    EXPECT_NE(b->flow_c1z[1][0], b->flow_c2z[1][0]);
}

// Targets no compressor or fan of the record can meet end with the limit
// code and one line that names the module, the target and the limit.
TEST_F(Generator, ImpossibleTargetsSayWhy) {
    struct Case {
        const char* name;
        int type;
        double p2;
        const char* reason;
    };
    const Case cases[] = {
        {"pressure ratio 50", COMP_AXIAL, 50.0 * kP0, "outside the stage limits 1 to 5"},
        {"a compressor outlet below its inlet", COMP_AXIAL, 0.9 * kP0, "not above the inlet total pressure"},
        {"a fan outlet below its inlet", COMP_FAN, 0.8 * kP0, "not above the inlet static pressure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compressor();
        rec().type = c.type;
        if (c.type == COMP_FAN) {
            rec().PD_VAL[PD_VAR_D] = 0.5;
            rec().PD_VAL[PD_VAR_CZ] = 0.20;
            prereq()[33] = 0.5;
            b->cas_B1[0][0] = 90.0;
        }
        b->cyld_p2n = c.p2;
        h2::predesign::clear_point_reason();
        EXPECT_EQ(c.type == COMP_FAN ? AxFanDesign(0) : AxCompDesign(0), 101);
        const std::string reason = h2::predesign::point_reason_text();
        EXPECT_NE(reason.find(c.type == COMP_FAN ? "fan module 0" : "axial compressor module 0"),
                  std::string::npos)
            << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
