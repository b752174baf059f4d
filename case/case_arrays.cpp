// The case's array set: every per-element array, every per-element-and-
// streamline table, the loss slot arrays and the streamline grid, allocated
// and released together and checked with two counters on the way.
#include <cstdint>
#include <cstdlib>

#include "case/case_arrays.h"
#include "case/case_fields.h"
#include "case/output_internal.h"
#include "case/text_field.h"
#include "halvorine2/case_data.h"
#include "halvorine2/output.h"
#include "halvorine2/threading.h"

namespace {

using h2::alloc_elem_array;
using h2::alloc_elem_matrix;
using h2::element_array;
using h2::FieldInfo;
using h2::kFields;
using h2::row_table;

// Points per streamline row of the grid: ten per element interval plus one.
constexpr long long kGridPointsPerElement = 10;

void free_elem_array(bdLocals* b, double*& a) {
    std::free(a);
    a = nullptr;
    --b->allocated1;
}

// A table and its rows are one allocation (alloc_elem_matrix): releasing
// the table releases every row, counted one by one as their own releases were.
void free_elem_matrix(bdLocals* b, double**& table) {
    if (table == nullptr) return;
    b->allocated1 = 0;
    std::free(table);
    table = nullptr;
    --b->allocated2;
}

void report(const char* text) { h2::report_error(text); }

}  // namespace

namespace h2 {

// A zero-filled array of n doubles, counted in allocated1. An empty array still
// gets a block of its own so that it reads as present.
double* alloc_elem_array(bdLocals* b, int n) {
    if (n < 0) return nullptr;
    auto* a = static_cast<double*>(std::calloc(n > 0 ? static_cast<std::size_t>(n) : 1u, sizeof(double)));
    if (a) ++b->allocated1;
    return a;
}

// N rows of NI doubles, zero-filled; allocated2 counts it, allocated1 its N
// rows. The table of row pointers and the rows are one allocation, the rows
// laid one after another behind the pointers (an empty row still has a place
// of its own, so that it reads as present): a case of 21 elements took some
// 4,000 allocations and as many releases per load, half of its load time.
// Releasing the table (free_elem_matrix, sweep_arrays) releases its rows.
double** alloc_elem_matrix(bdLocals* b, int N, int NI) {
    if (N < 0) return nullptr;
    const std::size_t rows = N > 0 ? static_cast<std::size_t>(N) : 1u;
    if (NI < 0) {
        // Rows of no size cannot be made: the table's rows stay absent, the
        // table counted as incomplete.
        b->allocated1 = 0;
        return static_cast<double**>(std::calloc(rows, sizeof(double*)));
    }
    const std::size_t stride = NI > 0 ? static_cast<std::size_t>(NI) : 1u;
    // The rows start at the first place after the pointers that a double may take.
    const std::size_t pointers =
        (rows * sizeof(double*) + alignof(double) - 1) / alignof(double) * alignof(double);
    auto* block = static_cast<unsigned char*>(std::calloc(1, pointers + rows * stride * sizeof(double)));
    if (block == nullptr) return nullptr;
    auto** table = reinterpret_cast<double**>(block);
    auto* values = reinterpret_cast<double*>(block + pointers);
    for (int i = 0; i < N; ++i) table[i] = values + static_cast<std::size_t>(i) * stride;
    b->allocated1 = N;
    ++b->allocated2;
    return table;
}

// Rows are released by the extent the table was made for: elem_count follows
// the last copy into the block and may be smaller, which would leak the rest.
bool has_any_array(const bdLocals* b) {
    auto* mb = const_cast<bdLocals*>(b);
    for (const auto& f : kFields) {
        if (is_element_array(f.kind) && element_array(mb, f)) return true;
        if (is_row_array(f.kind) && row_table(mb, f)) return true;
    }
    for (const auto* slot : b->LossSlots)
        if (slot) return true;
    return b->stream_grid != nullptr;
}

constinit thread_local ArraysCheckedScope::Checked t_arrays_checked{};

namespace {
bool checked_by_scope(const bdLocals* b) {
    const ArraysCheckedScope::Checked& t = t_arrays_checked;
    return t.b != nullptr && t.b == b && t.ns == b->cyld_ns && t.alloc_elems == b->alloc_elems;
}

// Rows 1..rows-1 of t lie step bytes after the one before, rows > 0 and
// t[0] given: every row's miss from its place or-ed together, four rows a
// pass, with no test until the end.
bool rows_one_after_another(double* const* t, int rows, std::uintptr_t step) {
    const auto first = reinterpret_cast<std::uintptr_t>(t[0]);
    const auto miss = [&](int i) {
        return reinterpret_cast<std::uintptr_t>(t[i]) ^ (first + static_cast<std::uintptr_t>(i) * step);
    };
    std::uintptr_t missed = 0;
    int i = 1;
    for (; i + 4 <= rows; i += 4) missed |= miss(i) | miss(i + 1) | miss(i + 2) | miss(i + 3);
    for (; i < rows; ++i) missed |= miss(i);
    return missed == 0;
}

// Whether every array of the set is there (has_every_array), noting in
// `checked` on the way which tables lay
// their rows out one after another, cyld__nr doubles apart: a row in its
// place is there, and only a table whose rows are not so laid has the rest
// of them looked at one by one.
bool every_array_laid_out(const bdLocals* b, ArraysCheckedScope::Checked& checked) {
    auto* mb = const_cast<bdLocals*>(b);
    const int rows = std::min<int>(b->cyld_ns + 1, b->alloc_elems);
    const std::uintptr_t step = b->cyld_nr > 0 ? static_cast<std::uintptr_t>(b->cyld_nr) * sizeof(double) : 0;
    checked.run_stride = step != 0 ? b->cyld_nr : 0;
    std::size_t table = 0;
    for (const auto& f : kFields) {
        if (is_element_array(f.kind) && element_array(mb, f) == nullptr) return false;
        if (!is_row_array(f.kind)) continue;
        double** t = row_table(mb, f);
        if (t == nullptr) return false;
        const std::size_t k = table++;
        if (rows <= 0) continue;
        if (t[0] == nullptr) return false;
        if (rows_one_after_another(t, rows, step)) {
            checked.one_run.set(k, step != 0);
            continue;
        }
        for (int i = 1; i < rows; ++i)
            if (t[i] == nullptr) return false;
    }
    return true;
}
}  // namespace

ArraysCheckedScope::ArraysCheckedScope(const bdLocals* b) : outer_(t_arrays_checked) {
    thread_local std::uint64_t checks = 0;
    if (b == nullptr) return;
    Checked now{b, b->cyld_ns, b->alloc_elems, b->cyld_ns >= 0 && b->cyld_ns < b->alloc_elems, 0, {}, 0};
    if (checked_by_scope(b)) {
        // Checked by the scope around this one, its arrays as they were then.
        now.one_run = outer_.one_run;
        now.run_stride = outer_.run_stride;
    } else if (!every_array_laid_out(b, now)) {
        return;
    }
    now.serial = ++checks;
    t_arrays_checked = now;
}

ArraysCheckedScope::~ArraysCheckedScope() { t_arrays_checked = outer_; }

bool has_every_array(const bdLocals* b) {
    if (checked_by_scope(b)) return true;
    ArraysCheckedScope::Checked layout{};
    return every_array_laid_out(b, layout);
}

void sweep_arrays(bdLocals* b) {
    for (const auto& f : kFields) {
        if (is_element_array(f.kind))
            std::free(element_array(b, f));
        else if (is_row_array(f.kind))
            std::free(row_table(b, f));  // the rows are part of the table's allocation
    }
    for (auto* slot : b->LossSlots) std::free(slot);
    std::free(b->stream_grid);
    drop_arrays(b);
}

void drop_arrays(bdLocals* b) {
    for (const auto& f : kFields) {
        if (is_element_array(f.kind))
            element_array(b, f) = nullptr;
        else if (is_row_array(f.kind))
            row_table(b, f) = nullptr;
    }
    for (auto& slot : b->LossSlots) slot = nullptr;
    b->stream_grid = nullptr;
    b->allocated1 = 0;
    b->allocated2 = 0;
    set_allocated_extents(b, 0, 0);
}

}  // namespace h2

extern "C" {

int alloc_probdata(int N, int NI) {
    bdLocals* b = get_bdLocals();
    if (b == nullptr) {
        report("alloc_probdata: Can't get bdLocals\n");
        return -1;
    }
    // Allocating over an existing set would lose every array it holds.
    if (h2::has_any_array(b)) {
        report("alloc_probdata: data already allocated, free it first\n");
        return -3;
    }
    set_dump_name("bestxn.dump");
    b->elem_count = N;
    h2::set_allocated_extents(b, N, NI);
    b->allocated1 = 0;

    for (const auto& f : kFields)
        if (h2::is_element_array(f.kind)) element_array(b, f) = alloc_elem_array(b, N);
    bool slots_complete = true;
    for (auto& slot : b->LossSlots) {
        slot = N >= 0 ? static_cast<LossEntry*>(
                            std::calloc(N > 0 ? static_cast<std::size_t>(N) : 1u, sizeof(LossEntry)))
                      : nullptr;
        slots_complete = slots_complete && slot != nullptr;
    }
    if (b->allocated1 != H2_COUNT_PARAM1) {
        report("alloc_probdata: allocated1 != COUNT_PARAM1\n");
        return 1;
    }

    const int kept = b->allocated1;
    b->allocated2 = 0;
    for (const auto& f : kFields)
        if (h2::is_row_array(f.kind)) row_table(b, f) = alloc_elem_matrix(b, N, NI);
    if (b->allocated2 != H2_COUNT_PARAM2) {
        report("alloc_probdata: allocated2 != COUNT_PARAM1\n");
        return 2;
    }
    b->allocated1 = kept;

    // The streamline builder uses NI rows of ns*10+1 points; the block has room
    // for NI*10 rows of N*10+1 points.
    const long long records = static_cast<long long>(NI) * kGridPointsPerElement *
                              (static_cast<long long>(N) * kGridPointsPerElement + 1);
    b->stream_grid = static_cast<Point2*>(
        std::calloc(records > 0 ? static_cast<std::size_t>(records) : 1u, sizeof(Point2)));
    if (!slots_complete || b->stream_grid == nullptr) {
        report("alloc_probdata: can't allocate loss slots or streamline grid\n");
        return 3;
    }
    return 0;
}

int free_probdata(void) {
    bdLocals* b = get_bdLocals();
    if (b == nullptr) {
        report("free_probdata: Can't get bdLocals\n");
        return -1;
    }
    if (b->elem_stagType == nullptr) {
        report("free_probdata: empty data\n");
        return -2;
    }
    for (const auto& f : kFields)
        if (h2::is_element_array(f.kind)) free_elem_array(b, element_array(b, f));
    for (auto& slot : b->LossSlots) {
        std::free(slot);
        slot = nullptr;
    }
    if (b->allocated1 != 0) {
        report("free_probdata: allocated1 != 0\n");
        return 1;
    }
    for (const auto& f : kFields)
        if (h2::is_row_array(f.kind)) free_elem_matrix(b, row_table(b, f));
    if (b->allocated2 != 0) {
        report("free_probdata: allocated2 != 0\n");
        return 2;
    }
    std::free(b->stream_grid);
    b->stream_grid = nullptr;
    h2::set_allocated_extents(b, 0, 0);
    return 0;
}
}
