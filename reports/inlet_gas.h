// The heat capacity and gas constant of every section's inlet state
// (isd__cp, isd__R): whole-path results that no step of an analysis's
// iterations reads (the march, the spread, the loss step and its models read
// the isentropic exponent isd__k, which is asked every iteration), only the
// host once the solve has ended. An analysis asks them once, for the inlet
// states of the last whole-path results, rather than twice per section and
// iteration.
#pragma once

#include <vector>

#include "halvorine2/case_block.h"

namespace h2 {

// The inlet states (isd__p1, isd__i1 and the element's fluid constant) of
// one call of the whole-path results, whose heat capacity and gas constant
// are still to be asked.
struct InletGasStates {
    const bdLocals* b = nullptr;
    FluidFunc fluid = nullptr;
    int ns = -1, nr = 0;
    std::vector<double> p1, i1, af;  // element by element, streamline by streamline
    bool pending = false;
};

// While open on case b, the whole-path results of b record their inlet
// states instead of asking isd__cp and isd__R; closing asks them for the
// last record. Scopes do not nest: one opened while another is open records
// nothing.
class InletGasDeferral {
public:
    explicit InletGasDeferral(bdLocals& b);
    ~InletGasDeferral();
    InletGasDeferral(const InletGasDeferral&) = delete;
    InletGasDeferral& operator=(const InletGasDeferral&) = delete;

private:
    bdLocals* b_ = nullptr;
};

// Whether the whole-path results of b record rather than ask.
bool inlet_gas_deferred(const bdLocals& b);

// The record the last whole-path results of this thread left (not pending
// when they asked at once).
const InletGasStates& inlet_gas_states();

// Writes isd__cp and isd__R of b for the states of a record kept with a path
// put back into b; the thread's own record is then answered by it.
void answer_inlet_gas(bdLocals& b, const InletGasStates& states);

}  // namespace h2
