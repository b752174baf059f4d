// Whether a host's fixed text field holds a console line as the solver keeps
// it: whole, or up to a word's end and closed by the cut mark.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "case/text_field.h"

namespace h2::test {

inline ::testing::AssertionResult kept_whole_or_cut_after_a_word(std::string_view kept,
                                                                 std::string_view line) {
    if (kept == line) return ::testing::AssertionSuccess();
    if (!kept.ends_with(h2::kCutMark))
        return ::testing::AssertionFailure() << "\"" << kept << "\" is neither whole nor marked as cut";
    const std::string_view head = kept.substr(0, kept.size() - h2::kCutMark.size());
    if (!line.starts_with(head) || line.size() <= head.size() || line[head.size()] != ' ' ||
        (!head.empty() && head.back() == ' '))
        return ::testing::AssertionFailure()
               << "\"" << kept << "\" is not \"" << line << "\" cut after a word";
    return ::testing::AssertionSuccess();
}

}  // namespace h2::test
