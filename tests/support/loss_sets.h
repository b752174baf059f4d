// The earlier turbine loss set, named by a host by its own file names.
#pragma once

#include "case/text_field.h"
#include "halvorine2/halvorine2.h"

namespace h2::test {

// Names the Soderberg set for every turbine row; the names take effect with
// the next InitLoses.
inline void select_soderberg_set(bdLocals* b) {
    h2::copy_text(b->losPName, "sodprf_t.dll");
    h2::copy_text(b->losSName, "sodsnd_t.dll");
    h2::copy_text(b->losNName, "sodtrn_t.dll");
    h2::copy_text(b->devName, "soddva_t.dll");
    h2::copy_text(b->leakRName, "sodgr_t.dll");
}

}  // namespace h2::test
