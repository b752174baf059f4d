// The shipped compressor, steam and gas-turbine examples solved as machines,
// with their plug-ins and loss models: each conserves energy as the velocity
// triangles say (rothalpy through the rotor, total enthalpy through the
// stator, the compressor's Euler work u2 c2u - u1 c1u), and the compressor stage does what
// its design triangles promise. The compressor runs the compressor branches of
// the loss step (tip clearance, leakage) and of the whole-path results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "halvorine2/halvorine2.h"
#include "solver/solver_api.h"
#include "tests/support/case_fixture.h"
#include "tests/support/example_stage.h"

namespace {

// work_is_euler: the rotor's total-enthalpy change is its Euler work to the convergence limit. A
// turbine rotor's is not: its tip leakage mixes back in behind the row without having worked.
struct Machine {
    const char* file;
    int rotor, stator;
    bool work_is_euler;
};

class ExampleMachine : public h2::test::LiveCaseTest, public ::testing::WithParamInterface<Machine> {};

TEST_P(ExampleMachine, ConservesEnergyOnEveryStreamline) {
    const Machine& m = GetParam();
    ASSERT_TRUE(h2::test::load_example(m.file));
    bdLocals* b = get_bdLocals();
    ASSERT_EQ(bestXN(), 0);
    ASSERT_LT(std::fabs(b->accuracy), b->acc_limit);
    const int r = m.rotor, s = m.stator;
    for (int j = 0; j < b->cyld_nr; ++j) {
        SCOPED_TRACE(j);
        // Rotor: adiabatic in its own frame, so i* - u cu is kept and the work is Euler's.
        const double euler = b->flow_u2[r][j] * b->flow_c2u[r][j] - b->flow_u1[r][j] * b->flow_c1u[r][j];
        const double rise = b->isd_i2x[r][j] - b->isd_i1x[r][j];
        if (m.work_is_euler) {
            EXPECT_NEAR(rise, euler, 1e-5 * std::fabs(euler));
        }
        // Stator: no work, the total enthalpy passes.
        EXPECT_NEAR(b->isd_i2x[s][j], b->isd_i1x[s][j], 1e-6 * b->isd_i1x[s][j]);
        // The rotor's blade speeds are omega r (the casing streamline closes
        // on the casing to the hub-speed search's tolerance, a few 1e-8 of
        // its radius, and runs at the casing's speed).
        EXPECT_NEAR(b->flow_u2[r][j], b->bld_wp[r] * b->flow_r2[r][j], 1e-6 * b->flow_u2[r][j]);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleMachine,
                         ::testing::Values(Machine{"axial_compressor_stage.dat", 1, 2, true},
                                           Machine{"steam_turbine_stage.dat", 2, 1, false},
                                           Machine{"gas_turbine_stage.dat", 2, 1, false},
                                           Machine{"co2_turbine_stage.dat", 2, 1, false}));

// Flow coefficient 0.5, loading 0.4 and reaction 0.5 at u 250 m/s: cz 125 m/s, a swirl rise of
// 100 m/s and 25 kJ/kg of Euler work, which at 91 % efficiency on air from 288.15 K gives a total
// pressure ratio of (1 + 0.91 * 25000 / (1006.25 * 288.15))^3.5 = 1.300. Deviation takes some of
// the turning (the middle streamline's work is 2.7 % short of the design's), so the numbers are
// those of the design to a few per cent.
TEST(CompressorExample, MeetsItsDesignTriangles) {
    ASSERT_EQ(binit_threading(), 0);
    ASSERT_NE(binit(), nullptr);
    ASSERT_TRUE(h2::test::load_example("axial_compressor_stage.dat"));
    bdLocals* b = get_bdLocals();
    ASSERT_EQ(bestXN(), 0);
    const int m = b->cyld_nr / 2, rotor = 1, stator = 2;
    EXPECT_LT(b->elem_p0[0], b->elem_p2[b->cyld_ns]);  // a compressing path
    EXPECT_NEAR(b->flow_c1z[rotor][m], 125.0, 0.5);    // the inlet triangle as given
    EXPECT_NEAR(b->flow_c1u[rotor][m], 75.0, 0.5);
    const double work = b->isd_i2x[rotor][m] - b->isd_i1x[rotor][m];
    EXPECT_NEAR(work, 25000.0, 0.03 * 25000.0);
    // The whole path's total-to-total efficiency against the ideal work of its mean pressure ratio:
    // a perfect gas compresses isentropically by cp T0 (pi^((k-1)/k) - 1).
    const double pix = b->isd_p2x[stator][m] / b->elem_p0[0];
    const double T0 = b->elem_i0[0] / 1006.25;
    const double ideal = 1006.25 * T0 * (std::pow(pix, 0.4 / 1.4) - 1.0);
    const double eta = ideal / (b->isd_i2x[stator][m] - b->elem_i0[0]);
    EXPECT_NEAR(eta, 0.91, 0.03);
    EXPECT_NEAR(pix, 1.30, 0.03);
    // Both rows fall short of their exit metal angles, back towards their
    // inlet metal angles: the rotor's flow leaves above its 119.5 degrees
    // (inlet 144.5), the stator's below its 60.5 (inlet 35.5).
    for (const int row : {rotor, stator}) {
        const double in = b->cas_B1g[row][m], metal = b->cas_B2a[row][m], flow = b->cas_B2[row][m];
        EXPECT_GT((flow - metal) * (in - metal), 0.0) << row << ": " << flow;
        EXPECT_LT(std::fabs(flow - metal), 15.0) << row;
    }
    bterm();
    bend_threading();
}

// The compressor rotor's tip clearance charges (1.6 R + 1.44) Gr/G1 of its work, R the static
// enthalpy reaction of the stage (rotor rise over stage rise), Gr the flow over the tips; axial
// compressor rows carry no disk friction or leakage losses of their own.
TEST(CompressorExample, TipClearanceLossFollowsTheReactionAndTheLeakShare) {
    ASSERT_EQ(binit_threading(), 0);
    ASSERT_NE(binit(), nullptr);
    ASSERT_TRUE(h2::test::load_example("axial_compressor_stage.dat"));
    bdLocals* b = get_bdLocals();
    ASSERT_EQ(bestXN(), 0);
    const int m = b->cyld_nr / 2, rotor = 1, stator = 2;
    const double R =
        (b->isd_i2[rotor][m] - b->isd_i1[rotor][m]) / (b->isd_i2[stator][m] - b->isd_i1[rotor][m]);
    EXPECT_NEAR(b->elem_R[rotor], R, 1e-12);
    EXPECT_NEAR(R, 0.5, 0.1);  // the stage was laid out for reaction 0.5
    ASSERT_GT(b->elem_Gr[rotor], 0.0);
    EXPECT_NEAR(b->enrg_zrz[rotor], (1.6 * R + 1.44) * b->elem_Gr[rotor] / b->elem_G1[rotor], 1e-12);
    for (int i : {rotor, stator}) {
        EXPECT_EQ(b->enrg_dhd[i], 0.0) << i;
        EXPECT_EQ(b->enrg_dhDA[i], 0.0) << i;
        EXPECT_EQ(b->GElos_DH[i], 0.0) << i;
    }
    bterm();
    bend_threading();
}

}  // namespace
