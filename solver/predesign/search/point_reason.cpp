#include "solver/predesign/point_reason.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "halvorine2/case_block.h"
#include "halvorine2/output.h"

namespace h2::predesign {
namespace {

// Points of a search run on worker threads: each keeps its own reason.
thread_local std::string kept_reason;

}  // namespace

void point_reason(const char* format, ...) {
    char text[400];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    put_err(text);
    if (kept_reason.empty()) kept_reason = text;
}

const char* point_reason_text() { return kept_reason.c_str(); }

void clear_point_reason() { kept_reason.clear(); }

int refuse_module(bdLocals& b, int m, const char* kind, const char* format, ...) {
    char why[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    std::snprintf(b.err_text, sizeof b.err_text, "module %d %s: %s", m, kind, why);
    point_reason("%s", b.err_text);
    b.cyld_Nc = 0.0;
    b.cyld_eff = 0.0;
    return 101;
}

}  // namespace h2::predesign
