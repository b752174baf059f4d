// Internal side of the case's array set.
#pragma once

#include "case/case_fields.h"
#include "halvorine2/case_data.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace h2 {

// The extents the arrays were made for, kept apart from elem_count (which a
// copy into a larger block lowers) so that every index can be checked against
// the memory that really exists. Whoever makes or replaces arrays sets them.
inline void set_allocated_extents(bdLocals* b, int N, int NI) {
    b->alloc_elems = static_cast<std::int16_t>(std::clamp(N, 0, INT16_MAX));
    b->alloc_streams = static_cast<std::int16_t>(std::clamp(NI, 0, INT16_MAX));
}

// i is an element and j a streamline of the arrays.
inline bool allocated_element(const bdLocals* b, int i) { return i >= 0 && i < b->alloc_elems; }
inline bool allocated_stream(const bdLocals* b, int j) { return j >= 0 && j < b->alloc_streams; }

// The case's counts (elements 0..cyld__ns, streamlines 0..cyld__nr-1) lie
// inside its arrays, so walking the flow path reads only memory that exists.
inline bool path_fits_arrays(const bdLocals* b) {
    return b->cyld_ns >= 0 && b->cyld_ns < b->alloc_elems && b->cyld_nr >= 0 &&
           b->cyld_nr <= b->alloc_streams;
}

// Element e takes the header's model method switches (profile, secondary,
// trailing-edge, deviation, leakage, disk and blockage methods).
inline void copy_method_switches(bdLocals& b, int e) {
    b.elem_MethodP[e] = b.cyld_MethodP;
    b.elem_MethodS[e] = b.cyld_MethodS;
    b.elem_MethodN[e] = b.cyld_MethodN;
    b.elem_MethodV[e] = b.cyld_MethodV;
    b.elem_MethodR[e] = b.cyld_MethodR;
    b.elem_MethodD[e] = b.cyld_MethodD;
    b.elem_MethodB[e] = b.cyld_MethodB;
}

// The array held in a per-element or per-element-and-streamline field.
inline double*& element_array(bdLocals* b, const FieldInfo& f) { return *field_at<double*>(b, f.offset); }
inline double**& row_table(bdLocals* b, const FieldInfo& f) { return *field_at<double**>(b, f.offset); }

// The first `rows` rows of table t lie one after another, `stride` doubles
// apart (as alloc_elem_matrix lays them), so they read and write as one run.
inline bool rows_in_one_run(double* const* t, std::size_t rows, std::size_t stride) {
    if (t == nullptr || rows == 0 || t[0] == nullptr) return false;
    for (std::size_t i = 1; i < rows; ++i)
        if (t[i] != t[0] + i * stride) return false;
    return true;
}

// A zero-filled array of n doubles, counted in allocated1; NULL for n < 0.
double* alloc_elem_array(bdLocals* b, int n);
// N rows of NI doubles; allocated1 ends at the number of rows made, and
// allocated2 counts the table when every row exists. NULL for N < 0.
double** alloc_elem_matrix(bdLocals* b, int N, int NI);

// Every array pointer given is present.
template <class... P>
bool all_present(const P*... arrays) {
    return ((arrays != nullptr) && ...);
}

// While an analysis solves case b its arrays stay the ones it started with:
// the solve checks them once and the steps it runs every iteration take
// has_every_array(b) as shown, for as long as b keeps the counts it had,
// rather than walk every array of the set again. The scope holds only when
// the check passes; scopes nest and belong to the thread that opened them.
class ArraysCheckedScope {
public:
    explicit ArraysCheckedScope(const bdLocals* b);
    ~ArraysCheckedScope();
    ArraysCheckedScope(const ArraysCheckedScope&) = delete;
    ArraysCheckedScope& operator=(const ArraysCheckedScope&) = delete;

    struct Checked {
        const bdLocals* b = nullptr;
        int ns = 0, alloc_elems = 0;
        bool elements_fit = false;  // elements 0..ns lie inside the element arrays
        // Which check this is (each scope whose check holds gets its own):
        // what a step learns of the arrays under it holds while it stands.
        std::uint64_t serial = 0;
        // Per per-element-and-streamline table, in field order: its rows
        // 0..ns lie one after another, run_stride doubles apart (the
        // streamline count the check saw), as alloc_elem_matrix lays them.
        // Found by the walk that checks the rows are there.
        std::bitset<H2_COUNT_PARAM2> one_run;
        int run_stride = 0;
    };

private:
    Checked outer_;
};

// The thread's innermost check that held, or an empty record.
extern constinit thread_local ArraysCheckedScope::Checked t_arrays_checked;

// b is the case of the innermost checked scope, with the counts it had and
// elements 0..cyld__ns inside its arrays: its element arrays can be walked
// without looking at them again.
inline bool elements_checked_by_scope(const bdLocals* b) {
    const ArraysCheckedScope::Checked& t = t_arrays_checked;
    return t.b == b && t.elements_fit && b->cyld_ns == t.ns && b->alloc_elems == t.alloc_elems;
}

// The rows 0..cyld__ns of the k-th per-element-and-streamline table of b (in
// field order) lie one after another, stride doubles apart, as the innermost
// checked scope found them; nullptr when no scope's walk answers for b at
// that stride.
inline const std::bitset<H2_COUNT_PARAM2>* row_runs_checked_by_scope(const bdLocals* b, int stride) {
    const ArraysCheckedScope::Checked& t = t_arrays_checked;
    return elements_checked_by_scope(b) && t.run_stride == stride && stride > 0 ? &t.one_run : nullptr;
}

// True when any array of the set, a loss slot array or the grid is present.
bool has_any_array(const bdLocals* b);
// True when every array of the set exists, each element array and every row
// of each per-element-and-streamline table for elements 0..cyld__ns.
bool has_every_array(const bdLocals* b);
// Frees whatever arrays remain, without counting or messages; used after the
// counted release could not finish, so nothing is left behind.
void sweep_arrays(bdLocals* b);
// Forgets every array of the set, the loss slot arrays and the grid without
// releasing them, as a release leaves the block: for a holder that has taken
// them over (a byte copy of the block).
void drop_arrays(bdLocals* b);

}  // namespace h2
