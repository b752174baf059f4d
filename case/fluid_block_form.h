// The main fluid's property function in block form (fluid_plugin.h), as the
// calling thread last installed it: each call hands the plug-in the thread's
// main fluidLocals block, which the plug-in would otherwise look up itself.
#pragma once

#include <atomic>

#include "halvorine2/fluid_plugin.h"

namespace h2 {

// The installed function the form belongs to and the block it answers from,
// good while no thread's main block has been replaced since it was taken
// (generation).
struct FluidBlockForm {
    FluidFunc installed = nullptr;
    FluidBlockFunc form = nullptr;
    void* locals = nullptr;
    unsigned generation = 0;
};
extern constinit thread_local FluidBlockForm t_fluid_block_form;
// Starts at 1, so that a form never taken (generation 0) is never good.
extern std::atomic<unsigned> g_fluid_block_generation;

// Takes `form` as the block form of `installed` on the calling thread, with
// the thread's present main block; a null form forgets the thread's form.
void remember_fluid_block_form(FluidFunc installed, FluidBlockFunc form);

// Every thread's form stops being good: a thread's main block was replaced
// or freed, and a form may hold it.
inline void forget_fluid_block_forms() { g_fluid_block_generation.fetch_add(1, std::memory_order_acq_rel); }

// f(code, a, b, c, H2_FLUID_MAIN): through the thread's block form when it is
// the form of f, else through f.
inline double main_fluid(FluidFunc f, int code, double a, double b, double c) {
    const FluidBlockForm& m = t_fluid_block_form;
    if (f == m.installed && m.generation == g_fluid_block_generation.load(std::memory_order_acquire))
        return m.form(m.locals, code, a, b, c);
    return f(code, a, b, c, H2_FLUID_MAIN);
}

}  // namespace h2
