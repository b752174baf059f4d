// A root of a scalar function inside a bracket whose ends it takes with
// opposite signs: false position with the Illinois halving, which keeps the
// bracket and converges superlinearly where plain false position stalls on
// one end.
#pragma once

#include <cmath>
#include <limits>

namespace h2 {

// A root of f in [a, b], f(a) = fa and f(b) = fb of opposite signs: the last
// point tried once the bracket is narrower than tol (or f vanishes there, or
// after `steps` tries). A NaN from f ends the search with NaN.
template <class F>
double illinois_root(F&& f, double a, double fa, double b, double fb, double tol, int steps = 100) {
    double c = a;
    int kept = 0;  // +1: the last step moved a, -1: it moved b
    for (int n = 0; n < steps && std::fabs(b - a) > tol; ++n) {
        c = (a * fb - b * fa) / (fb - fa);
        const double fc = f(c);
        if (std::isnan(fc)) return std::numeric_limits<double>::quiet_NaN();
        if (fc == 0.0) return c;
        if ((fc > 0.0) == (fb > 0.0)) {
            b = c;
            fb = fc;
            if (kept == -1) fa /= 2.0;
            kept = -1;
        } else {
            a = c;
            fa = fc;
            if (kept == 1) fb /= 2.0;
            kept = 1;
        }
    }
    return c;
}

}  // namespace h2
