// What a host reads of a solve, whichever way the solve ends: an analysis
// asks some whole-path results once, when the solve ends, rather than every
// iteration. The block it leaves must be the block a solve that asked them
// every iteration leaves (one the host watches each iteration through its
// hook), and hold the properties of the gas.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "case/case_arrays.h"
#include "case/case_fields.h"
#include "halvorine2/halvorine2.h"
#include "solver/solver_api.h"
#include "solver/solver_internal.h"
#include "solver/solver_state.h"
#include "tests/support/captured_console.h"
#include "tests/support/case_fixture.h"
#include "tests/support/example_stage.h"
#include "tests/support/ten_stage_turbine.h"
#include "tests/support/test_fluid.h"

namespace {

// Every per-element and per-streamline array and every number of the block,
// as bit patterns (NaN equals NaN), with the name of its field.
struct FieldValues {
    const char* member;
    std::vector<std::uint64_t> bits;
};

std::uint64_t bits_of(double v) {
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

std::vector<FieldValues> block_values(bdLocals& b) {
    std::vector<FieldValues> out;
    for (const h2::FieldInfo& f : h2::kFields) {
        FieldValues values{f.member, {}};
        if (h2::is_element_array(f.kind)) {
            if (const double* a = h2::element_array(&b, f); a != nullptr)
                for (int i = 0; i <= b.cyld_ns; ++i) values.bits.push_back(bits_of(a[i]));
        } else if (h2::is_row_array(f.kind)) {
            if (double** t = h2::row_table(&b, f); t != nullptr)
                for (int i = 0; i <= b.cyld_ns; ++i)
                    if (t[i] != nullptr)
                        for (int j = 0; j < b.cyld_nr; ++j) values.bits.push_back(bits_of(t[i][j]));
        } else if (f.kind == h2::FieldKind::F64) {
            double v = 0.0;
            std::memcpy(&v, reinterpret_cast<const unsigned char*>(&b) + f.offset, sizeof v);
            values.bits.push_back(bits_of(v));
        } else {
            continue;
        }
        out.push_back(std::move(values));
    }
    return out;
}

std::string first_difference(const std::vector<FieldValues>& a, const std::vector<FieldValues>& b) {
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (a[k].bits != b[k].bits) return a[k].member;
    return a.size() == b.size() ? "" : "(field count)";
}

void watch(bdLocals*, std::uintptr_t) {}

// How a run is set up before its solve, and how it ends.
struct RunSetup {
    const char* name;
    bool models;        // the loss plug-ins, else the velocity coefficients
    double flow_share;  // of the case's 2.5 kg/s
    int iterations;     // the iteration limit; 0 keeps the case's
    bool abort;         // the host asks to abort at the first iteration's end
    int result;         // the solve's result
    bool refused;       // the run ends on a row that refused the flow
    bool solved_state;  // it leaves a solved state (not the case as it came)
};

class SolveExitResults : public h2::test::LiveCaseTest {
protected:
    struct Outcome {
        int result = -100;
        bool refused = false;
        std::vector<FieldValues> values;
    };

    // The ten-stage turbine on the mean line in the perfect test gas, its
    // inlet heat capacities and gas constants cleared, solved as `run` asks;
    // watched every iteration when `watched`.
    Outcome solve(const RunSetup& run, bool watched) {
        Outcome out;
        const h2::test::CapturedConsole console;
        if (!h2::test::load_case_text(h2::test::ten_stage_turbine_text(1, run.models))) return out;
        bdLocals& b = *get_bdLocals();
        b.need_abort = 0;
        h2::test::install_test_fluid(&b);
        b.IPP = b.IPI = b.IPO = b.IP = 0;
        b.elem_G1[0] *= run.flow_share;
        if (run.iterations > 0) b.IGM = run.iterations;
        for (int i = 0; i <= b.cyld_ns; ++i)
            for (int j = 0; j < b.cyld_nr; ++j) b.isd_cp[i][j] = b.isd_R[i][j] = 0.0;
        bdLocals host{};
        host.need_abort = 1;
        if (run.abort) b.peer_block = &host;
        if (watched) b.iter_hook = &watch;
        out.result = bestXN();
        out.refused = h2::march_failure().elem >= 0;
        b.peer_block = nullptr;
        b.iter_hook = nullptr;
        out.values = block_values(b);
        return out;
    }
};

// The path chokes at its last rotor near 2.53 kg/s with the velocity
// coefficients and 2.62 kg/s with the loss plug-ins: 5 % more flow than the
// case's is refused by the first march with the one, by a march after
// several passing ones with the other.
constexpr RunSetup kRuns[] = {
    {"converged", false, 1.0, 0, false, 0, false, true},
    {"converged", true, 1.0, 0, false, 0, false, true},
    {"out of iterations", false, 1.0, 2, false, 2, false, true},
    {"aborted", true, 1.0, 0, true, 4, false, true},
    {"refused after passing marches", true, 1.05, 0, false, 5, true, true},
    {"refused at the first march", false, 1.05, 0, false, 5, true, false},
};

std::string name_of(const RunSetup& run) {
    return std::string(run.name) + (run.models ? ", loss plug-ins" : ", velocity coefficients");
}

TEST_F(SolveExitResults, EveryExitLeavesWhatAWatchedSolveLeaves) {
    for (const RunSetup& run : kRuns) {
        SCOPED_TRACE(name_of(run));
        const Outcome once = solve(run, false);
        const Outcome watched = solve(run, true);
        ASSERT_EQ(once.result, run.result);
        ASSERT_EQ(once.refused, run.refused);
        EXPECT_EQ(watched.result, once.result);
        EXPECT_EQ(first_difference(once.values, watched.values), "");
    }
}

// A solve that ends with a solved state holds the heat capacity
// k R / (k - 1) and the gas constant of the perfect gas at every section's
// inlet; one that ends with the case as it came holds the case's values.
TEST_F(SolveExitResults, EveryEndedStateHoldsTheGasProperties) {
    const h2::test::TestFluid gas;
    for (const RunSetup& run : kRuns) {
        SCOPED_TRACE(name_of(run));
        ASSERT_EQ(solve(run, false).result, run.result);
        const bdLocals& b = *get_bdLocals();
        const double cp = run.solved_state ? gas.cp() : 0.0, R = run.solved_state ? gas.R : 0.0;
        for (int i = 0; i <= b.cyld_ns; ++i) {
            EXPECT_NEAR(b.isd_cp[i][0], cp, 1e-12 * gas.cp()) << "element " << i;
            EXPECT_NEAR(b.isd_R[i][0], R, 1e-12 * gas.R) << "element " << i;
        }
    }
}

}  // namespace
