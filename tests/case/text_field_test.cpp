#include "case/text_field.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/kept_line.h"

namespace {

// A line kept in a 200-character field (199 and its zero): whole when it
// fits; a longer one up to its last space that leaves room for the cut mark,
// so that every number kept is whole, and closed by the mark.
TEST(KeepLine, AFieldHoldsALineWholeOrCutAfterAWord) {
    std::string numbers;
    for (int k = 0; numbers.size() < 400; ++k) numbers += std::to_string(1.0 / (k + 3)) + " kg/s; ";
    struct Case {
        std::string line;
        bool whole;
    };
    const Case cases[] = {
        {"Pressure not met", true},
        {std::string(199, 'x'), true},
        {numbers.substr(0, 199), true},
        {numbers.substr(0, 200), false},
        {numbers, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        char field[200];
        h2::keep_line(field, c.line);
        const std::string kept = field;
        EXPECT_EQ(kept == c.line, c.whole);
        EXPECT_LT(kept.size(), sizeof field);
        if (!c.whole) {
            EXPECT_TRUE(h2::test::kept_whole_or_cut_after_a_word(kept, c.line));
            // Room was made for the mark only: the next word would not fit.
            const std::size_t next = c.line.find(' ', kept.size() - h2::kCutMark.size() + 1);
            EXPECT_TRUE(next == std::string::npos || next + h2::kCutMark.size() > sizeof field - 1);
        }
    }
}

}  // namespace
