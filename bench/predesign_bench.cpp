// Cost of regenerating centrifugal stages through rcgRN, as a design solve
// does once per iteration: one stage (inlet guide vanes, impeller and
// vaneless diffuser to 1.8 times the inlet pressure, 37 head passes), and two
// stages with return channels (impeller, vaneless diffuser, U-bend and
// deswirler each, to 1.7 and 2.8 times the inlet pressure).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "case/output_internal.h"
#include "halvorine2/halvorine2.h"
#include "solver/predesign/module_generators.h"
#include "solver/predesign/predesign_data.h"
#include "solver/predesign/predesign_tables.h"
#include "solver/solver_api.h"
#include "tests/support/predesign_defaults.h"
#include "tests/support/test_fluid.h"

namespace {

// A path of elements 0..ns for module 0 of the tables, with its inlet.
void prepare_path(bdLocals* b, h2::predesign::PredesignTables& t, int ns) {
    b->cyld_ns = ns;
    b->cyld_nr = 1;
    alloc_probdata(ns + 1, 1);
    h2::test::install_test_fluid(b);
    h2::test::fill_default_prereq(t.prereq[0]);
    t.count = 1;
    PD_module& r = t.modules[0];
    r.type = COMP_RADIAL;
    r.PD_VAL[PD_VAR_OM] = 3000.0;
    r.PD_VAL[PD_VAR_D] = 0.15;
    r.PD_VAL[PD_VAR_CZ] = 0.5;
    r.PD_VAL[PD_VAR_HT] = 0.6;
    r.PD_VAL[PD_VAR_KZ] = 1.0;
    r.PD_VAL[PD_VAR_M] = 1.8;
    b->ranges_ref = t.modules;
    b->prereq_ref = t.prereq[0];
    b->IM = 200;
    b->RELAX = 0.5;
    b->acc_limit = 1e-6;
    b->elem_p0[0] = 1e5;
    b->elem_i0[0] = 290000.0;
    b->elem_G1[0] = 2.0;
    b->cas_B1[0][0] = 90.0;
    for (int i = 0; i <= ns; ++i) b->elem_moduleType[i] = 5.0;
}

void prepare(bdLocals* b, h2::predesign::PredesignTables& t) {
    prepare_path(b, t, 2);
    t.modules[0].igv_form = 1;
    t.modules[0].diff_form = 1;
    b->isd_p2[2][0] = 180000.0;
}

// Impellers 1 and 5 marked as the rotors a composed path carries.
void prepare_return_channels(bdLocals* b, h2::predesign::PredesignTables& t) {
    prepare_path(b, t, 8);
    PD_module& r = t.modules[0];
    r.diff_form = 1;
    r.uband_form = 1;
    r.desw_form = 1;
    for (int i : {1, 5}) {
        b->elem_stagType[i] = 1.0;
        b->bld_wp[i] = 3000.0;
        b->bld_z[i] = 12.0;
    }
    b->isd_p2[4][0] = 170000.0;
    b->isd_p2[8][0] = 280000.0;
}

void BM_rcgRN_one_stage(benchmark::State& state) {
    binit_threading();
    bdLocals* b = binit();
    static h2::predesign::PredesignTables tables{};
    h2::predesign::ScopedPredesignTables scope(&tables);
    prepare(b, tables);
    int result = 0;
    for (auto _ : state) {
        result = rcgRN(0);
        benchmark::DoNotOptimize(b->elem_Ht[1]);
    }
    state.counters["result"] = result;
    bterm();
    bend_threading();
}
BENCHMARK(BM_rcgRN_one_stage)->Unit(benchmark::kMicrosecond);

void BM_rcgRN_two_stages_with_return_channels(benchmark::State& state) {
    binit_threading();
    bdLocals* b = binit();
    static h2::predesign::PredesignTables tables{};
    h2::predesign::ScopedPredesignTables scope(&tables);
    prepare_return_channels(b, tables);
    int result = 0;
    for (auto _ : state) {
        result = rcgRN(0);
        benchmark::DoNotOptimize(b->elem_Ht[5]);
    }
    state.counters["result"] = result;
    bterm();
    bend_threading();
}
BENCHMARK(BM_rcgRN_two_stages_with_return_channels)->Unit(benchmark::kMicrosecond);

// One design point of a one-stage COMP_RADIAL module (inlet guide vanes,
// impeller, vaneless diffuser to 1.8 times the inlet pressure): the stage
// count, the stage generated and the module solved as a design task in its
// model, as composition asks of it for every point of a search (the goal is
// 1,000 points per second and core, so at most 1 ms).
void BM_RadCompDesign_one_stage(benchmark::State& state) {
    binit_threading();
    bdLocals* b = binit();
    static h2::predesign::PredesignTables tables{};
    h2::predesign::ScopedPredesignTables scope(&tables);
    prepare(b, tables);
    PD_module& r = tables.modules[0];
    r.PD_LIM_lower[PD_LIM_STG] = 1.0;
    r.PD_LIM_upper[PD_LIM_STG] = 1.0;
    r.PD_LIM_upper[PD_LIM_DS] = 10.0;
    r.PD_LIM_upper[PD_LIM_A1] = 180.0;
    b->cyld_p2n = 180000.0;
    b->cyld_VART = 1;
    b->IGM = 3;
    int result = 0;
    for (auto _ : state) {
        result = h2::predesign::RadCompDesign(0);
        benchmark::DoNotOptimize(b->elem_Ht[1]);
    }
    state.counters["result"] = result;
    bterm();
    bend_threading();
}
BENCHMARK(BM_RadCompDesign_one_stage)->Unit(benchmark::kMicrosecond);

}  // namespace

// Design points per second of a 64-point search per module type: every point
// a composition (working models copied, the module generated and solved), the
// join and the solve of the joined path. The first argument is the worker
// count; "cpu/point" is the process's CPU time per point over all workers, so
// that its ratio between 1 and 8 workers shows what the workers cost each
// other (on a loaded machine the wall-clock rate says little about scaling).
namespace {

// A two-stage axial turbine of air (the stand-in perfect gas, profile and
// secondary loss models on): 3 kg/s from 4 bar and 1000 K to 1.6 bar at
// 3000 rad/s. About 117 kJ/kg per stage on a 0.2 m hub at HT 0.6, so the
// stage limits of 2..2 hold the point count's natural choice. The search
// varies the hub diameter, the nozzle angle and the reaction.
constexpr const char* kAxialTurbineInput = R"(# two-stage axial turbine
  4  1 200  0   0    1  0        0     0   5     0     0
  1 1 0 0 0 5 0 0.5 1e-06 1
  1000 400000 90
  0 0
  1
  0
  0
  2
  3000 3000
  0.15 0.25
  12 18
  0.6 0.6
  0.05 0.35
  1 1
  0 0
  1 1
  0 0
  1 1
  2 2
  0 10
  0 10
  0 180
  0 0
  0 0
  0 0
  3000
  3
  160000
)";

// An axial air compressor (the stand-in perfect gas, profile and secondary
// loss models on): 20 kg/s from 1 atm and 288.15 K to 1.7 bar, 1 to 6
// stages. The search varies the speed (1000 to 1300 rad/s), the hub diameter
// (0.4 to 0.55 m) and the first row's height (0.08 to 0.14 m).
constexpr const char* kAxialCompressorInput = R"(# axial compressor
  4  1 200  0   0    1  0        0     0   5     0     0
  1 1 0 0 0 5 0 0.5 1e-06 1
  288.15 101325 90
  0 0
  1
  3
  0
  1
  1000 1300
  0.40 0.55
  0.08 0.14
  0.3 0.3
  0 0
  0 0
  1 1
  0.95 0.95
  0 0
  0 0
  1 6
  0 10
  0 10
  0 180
  0 0
  0 0
  0 0
  1150
  20
  170000
)";

// Loads the input (a path, or the text written to a temporary file first).
bool load_input(const char* path, const char* text) {
    if (text == nullptr) return PD_load_data(path) == 0;
    char name[] = "/tmp/h2_predesign_benchXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "w");
    if (f == nullptr) return false;
    std::fputs(text, f);
    std::fclose(f);
    const bool loaded = PD_load_data(name) == 0;
    std::remove(name);
    return loaded;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void search_points(benchmark::State& state, const char* path, const char* text, int count) {
    binit_threading();
    bdLocals* b = binit();
    std::FILE* quiet = std::fopen("/dev/null", "w");
    h2::set_console_stream(quiet);
    set_char_par("ModelBase", H2_PLUGIN_DIR);
    if (!load_input(path, text)) {
        state.SkipWithError("the input does not load");
    } else {
        double* const first = static_cast<double*>(b->prereq_ref);
        for (int m = 0; m < PD_MODULE_MAX; ++m) {
            b->prereq_ref = first + m * 125;
            PD_default_prereq();
        }
        b->prereq_ref = first;
        b->IPP = 0;
        b->pd_threads = static_cast<int>(state.range(0));
        int result = 0;
        double cpu = 0.0;
        for (auto _ : state) {
            const double start = process_cpu_seconds();
            result = OptCyl(0, count, 0, "cyld__effx");
            cpu += process_cpu_seconds() - start;
        }
        const double points = count * static_cast<double>(state.iterations());
        state.counters["result"] = result;
        state.counters["kept"] = b->meter_count;
        state.counters["points/s"] = benchmark::Counter(points, benchmark::Counter::kIsRate);
        state.counters["cpu/point_ms"] = 1e3 * cpu / points;
    }
    h2::set_console_stream(nullptr);
    std::fclose(quiet);
    bterm();
    bend_threading();
}

void BM_search_64_points_centrifugal(benchmark::State& state) {
    search_points(state, H2_EXAMPLE_DIR "/predesign_centrifugal.dat", nullptr, 64);
}
BENCHMARK(BM_search_64_points_centrifugal)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_search_64_points_axial_turbine_two_stages(benchmark::State& state) {
    search_points(state, nullptr, kAxialTurbineInput, 64);
}
BENCHMARK(BM_search_64_points_axial_turbine_two_stages)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_search_64_points_axial_compressor(benchmark::State& state) {
    search_points(state, nullptr, kAxialCompressorInput, 64);
}
BENCHMARK(BM_search_64_points_axial_compressor)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same searches over 512 points: the search's serial parts (the models
// built, the entry case copied, the best point rebuilt on the calling thread)
// weigh an eighth of what they weigh on 64 points, so the rate between 1 and
// 8 workers shows how the points themselves scale.
void BM_search_512_points_centrifugal(benchmark::State& state) {
    search_points(state, H2_EXAMPLE_DIR "/predesign_centrifugal.dat", nullptr, 512);
}
BENCHMARK(BM_search_512_points_centrifugal)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_search_512_points_axial_compressor(benchmark::State& state) {
    search_points(state, nullptr, kAxialCompressorInput, 512);
}
BENCHMARK(BM_search_512_points_axial_compressor)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// One design point of a two-stage axial turbine module composed and solved as
// the search does it: air from 4 bar and 1000 K to 2 bar, 3 kg/s at 3000
// rad/s, hub 0.2 m, nozzle angle 14 degrees, HT 0.6, hub reaction 0.15, the
// stage count held at two; the module's models built, the module generated
// into the master and the joined path solved (the goal is 500 points per
// second and core, so at most 2 ms).
namespace {

void BM_axial_turbine_two_stage_point(benchmark::State& state) {
    constexpr double R = 287.0, k = 1.4, cp = k * R / (k - 1.0);
    binit_threading();
    bdLocals* b = binit();
    std::FILE* quiet = std::fopen("/dev/null", "w");
    h2::set_console_stream(quiet);
    std::snprintf(b->ModelBase, sizeof b->ModelBase, "%s", H2_PLUGIN_DIR);
    b->cyld_R = R;
    b->cyld_k = k;
    b->cyld_fluid = 0;
    int result = InitFluid(0.0);
    b->cyld_VART = 1;
    b->IM = 200;
    b->IGM = 5;
    b->RELAX = 0.5;
    b->acc_limit = 1e-6;
    b->IPP = b->IPO = b->outDst = 0;
    b->cyld_ns = 100;
    b->cyld_nr = 1;
    if (result == 0) result = alloc_probdata(101, 1);
    PD_module* t = nullptr;
    if (result == 0) result = getRanges(1, &t);
    if (result == 0) {
        PD_module& r = t[0];
        r = PD_module{};
        r.type = TURB_AXIAL;
        r.Gflag = 2;
        r.PD_VAL[PD_VAR_OM] = r.PD_SRC_OM = 3000.0;
        r.PD_VAL[PD_VAR_D] = 0.2;
        r.PD_VAL[PD_VAR_CZ] = 14.0;
        r.PD_VAL[PD_VAR_HT] = 0.6;
        r.PD_VAL[PD_VAR_R] = 0.15;
        r.PD_VAL[PD_VAR_PA] = r.PD_VAL[PD_VAR_KZ] = r.PD_VAL[PD_VAR_KH] = 1.0;
        r.PD_LIM_lower[PD_LIM_STG] = r.PD_LIM_upper[PD_LIM_STG] = 2.0;
        r.PD_LIM_upper[PD_LIM_DH] = r.PD_LIM_upper[PD_LIM_DS] = 10.0;
        r.bladeDensity = 7800.0;
        r.PD_SRC_G = 3.0;
        r.PD_SRC_P2N = 2e5;
        r.PD_SRC_P0 = 4e5;
        r.PD_SRC_I0 = cp * 1000.0;
        r.PD_SRC_A0 = 90.0;
        result = setRanges(1);
        b->prereq_ref = h2::predesign::prereq_block(0);
        PD_default_prereq();
    }
    const auto point = [b] {
        PD_free_models();
        set_bdLocals(b);
        int code = InitModels();
        set_bdLocals(b);
        if (code == 0) code = PredC(0);
        set_bdLocals(b);
        if (code == 0) code = bestXN();
        set_bdLocals(b);
        return code;
    };
    if (result == 0) result = point();
    state.counters["elements"] = b->cyld_ns;
    state.counters["eff"] = b->cyld_eff;
    if (result != 0 || b->cyld_ns != 4 || !(b->cyld_Nc > 0.0)) {
        state.SkipWithError(("not a solved two-stage turbine: result " + std::to_string(result) + ", " +
                             std::to_string(b->cyld_ns) + " elements")
                                .c_str());
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(point());
        state.counters["points/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    PD_free_models();
    set_bdLocals(b);
    h2::set_console_stream(nullptr);
    std::fclose(quiet);
    bterm();
    bend_threading();
}
BENCHMARK(BM_axial_turbine_two_stage_point)->Unit(benchmark::kMillisecond);

}  // namespace
