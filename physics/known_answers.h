// Answers the main fluid has already given, kept with their questions.
//
// Asked again with the same arguments, bit for bit, the fluid gives the same
// answer. The steps after an element's flow solve ask again for states that
// the outlet-speed search, the spanwise spread or their own earlier steps
// have just asked: they take the answer kept instead of a second call.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "halvorine2/case_block.h"

namespace h2 {

// An answer for one property code at an element, with its two arguments.
struct KnownAnswer {
    double x = 0.0, y = 0.0, value = 0.0;
    bool set = false;

    bool holds(double a, double b) const {
        return set && std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(x) &&
               std::bit_cast<std::uint64_t>(b) == std::bit_cast<std::uint64_t>(y);
    }
};

// Where answers were asked: the case, element and streamline (kWholeElement
// for answers kept per streamline of the element) and the fluid function
// that gave them. Answers of another site are no answers.
struct AnswerSite {
    static constexpr int kWholeElement = -1;
    const bdLocals* b = nullptr;
    int i = -1, j = kWholeElement;
    FluidFunc f = nullptr;

    static AnswerSite at(const bdLocals& c, int e, int k = kWholeElement) { return {&c, e, k, c.fluid_func}; }
    bool is(const bdLocals& c, int e, int k = kWholeElement) const {
        return b == &c && i == e && j == k && f == c.fluid_func;
    }
};

// What the spanwise spread of a mean-line element asked at streamline j:
// temperature and speed of sound at the inlet (p1, i1), temperature at the
// outlet (p2, i2) and at its totals (p2x, i2x); and the absolute outlet
// angle in degrees it formed from the meridional and circumferential speeds
// (c2s, c2u).
struct SpreadAnswer {
    KnownAnswer T1, a1, T2, T2x, A2;
};

// The spread's answers of a pass of this thread over case b, from the
// spread to the whole-path results of one solver iteration: nothing in
// between sets the fluid up again. Outside a pass nothing is kept or given.
class SpreadAnswers {
public:
    // Starts a pass over b (its counts and fluid as they are now).
    void start(const bdLocals& b);
    // Ends the pass.
    void stop() { b_ = nullptr; }
    // The slot of element i, streamline j of the pass under way.
    SpreadAnswer* at(const bdLocals& b, int i, int j) {
        if (b_ == nullptr || &b != b_ || i < 0 || i > ns_ || j < 0 || j >= nr_) return nullptr;
        return &answers_[static_cast<std::size_t>(i) * static_cast<std::size_t>(nr_) +
                         static_cast<std::size_t>(j)];
    }
    // The answers for element i, streamline j when the pass under way is
    // over b with the same counts and fluid; nullptr otherwise.
    const SpreadAnswer* of(const bdLocals& b, int i, int j) const;

private:
    const bdLocals* b_ = nullptr;
    FluidFunc f_ = nullptr;
    int ns_ = -1, nr_ = 0;
    std::vector<SpreadAnswer> answers_;
};

SpreadAnswers& spread_answers();

// The questions the spanwise spread asks the fluid at every element and
// streamline, with the answers of the last iteration of this solve. A state
// that did not move since then (a converged element, a row the search left
// alone) is asked bit for bit as before and takes the answer it already has.
// The element's own march, which asks some of the same questions first,
// leaves its answers here too. Kept only while a solve of case b runs; a fluid set up again between
// solves behind the same function gives no stale answers.
class SpreadMemo {
public:
    // The questions, each with its property code and arguments: at the
    // inlet (p1, i1), (i1wx, s1); at the outlet (p2x, i2x), (i2, s2),
    // (i2wx, s2), (p2, i2), (p2, s1), (p2, i2r); and a stage's isentropic
    // outlet enthalpy.
    enum Question {
        kP1,    // H2_FLUID_P_IS (i1, s1)
        kP1wx,  // H2_FLUID_P_IS (i1wx, s1)
        kRo1,   // H2_FLUID_RHO_PI (p1, i1)
        kA1,    // H2_FLUID_SOUND_PI (p1, i1)
        kT1,    // H2_FLUID_T_PI (p1, i1)
        kS2,    // H2_FLUID_S_PI (p2x, i2x)
        kP2,    // H2_FLUID_P_IS (i2, s2)
        kP2wx,  // H2_FLUID_P_IS (i2wx, s2)
        kRo2,   // H2_FLUID_RHO_PI (p2, i2)
        kA2,    // H2_FLUID_SOUND_PI (p2, i2)
        kT2,    // H2_FLUID_T_PI (p2, i2)
        kT2x,   // H2_FLUID_T_PI (p2x, i2x)
        kI2t,   // H2_FLUID_I_PS (p2, s1)
        kS2r,   // H2_FLUID_S_PI (p2, i2r)
        kS2pi,  // H2_FLUID_S_PI (p2, i2)
        // At a turbine stage's stator: H2_FLUID_I_PS at the stage rotor's
        // outlet pressure on the stator's inlet entropy, as the whole-path
        // results asked it.
        kI2Stage,
        kQuestions
    };
    // Starts keeping answers for a solve of b (its counts and fluid now).
    void start(const bdLocals& b);
    // Ends the solve: nothing kept or given until the next start.
    void stop() { b_ = nullptr; }
    // The answers of element i, streamline j, asked with the element's
    // constant af; nullptr outside a solve of b with the same counts and
    // fluid. A constant other than the kept one drops the kept answers.
    KnownAnswer* at(const bdLocals& b, int i, int j, double af) {
        if (b_ == nullptr || &b != b_ || b.fluid_func != f_ || b.cyld_ns != ns_ || b.cyld_nr != nr_)
            return nullptr;
        if (i < 0 || i > ns_ || j < 0 || j >= nr_) return nullptr;
        Slot& slot =
            slots_[static_cast<std::size_t>(i) * static_cast<std::size_t>(nr_) + static_cast<std::size_t>(j)];
        if (std::bit_cast<std::uint64_t>(slot.af) != std::bit_cast<std::uint64_t>(af)) slot = Slot{af, {}};
        return slot.asked;
    }
    // The kept answer to question q at element i, streamline j, asked with
    // the constant af; nullptr when there is none. Reading drops nothing.
    const KnownAnswer* kept(const bdLocals& b, int i, int j, Question q, double af) const;

private:
    struct Slot {
        double af = 0.0;
        KnownAnswer asked[kQuestions];
    };
    const bdLocals* b_ = nullptr;
    FluidFunc f_ = nullptr;
    int ns_ = -1, nr_ = 0;
    std::vector<Slot> slots_;
};

SpreadMemo& spread_memo();

// Keeps the spread's answers for the lifetime of the scope (one solve).
class SpreadMemoScope {
public:
    explicit SpreadMemoScope(const bdLocals& b) { spread_memo().start(b); }
    ~SpreadMemoScope() { spread_memo().stop(); }
    SpreadMemoScope(const SpreadMemoScope&) = delete;
    SpreadMemoScope& operator=(const SpreadMemoScope&) = delete;
};

}  // namespace h2
