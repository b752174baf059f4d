// Copying host text into the fixed-size text fields of the case block.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace h2 {

// Copies at most capacity-1 characters of src and terminates; NULL copies "".
inline void copy_text(char* dst, std::size_t capacity, const char* src) {
    if (capacity == 0) return;
    const std::size_t n = src ? strnlen(src, capacity - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

template <std::size_t N>
inline void copy_text(char (&dst)[N], const char* src) {
    copy_text(dst, N, src);
}

// The mark that closes a line cut to fit a fixed text field.
inline constexpr std::string_view kCutMark = " ...";

// Copies a line into a fixed text field: whole when it fits; else up to its
// last space that leaves room for kCutMark, which then closes it, so that no
// number or word is ever cut through. The whole line goes to the console and
// the dump file.
inline void keep_line(char* dst, std::size_t capacity, std::string_view line) {
    if (capacity == 0) return;
    std::size_t n = line.size();
    const bool cut = n >= capacity;
    if (cut) {
        const std::size_t room = capacity - 1 > kCutMark.size() ? capacity - 1 - kCutMark.size() : 0;
        const std::size_t space = line.substr(0, room + 1).rfind(' ');
        n = space == std::string_view::npos ? 0 : space;
        while (n > 0 && line[n - 1] == ' ') --n;
    }
    if (n) std::memcpy(dst, line.data(), n);
    if (cut && capacity - 1 - n >= kCutMark.size()) {
        std::memcpy(dst + n, kCutMark.data(), kCutMark.size());
        n += kCutMark.size();
    }
    dst[n] = '\0';
}

template <std::size_t N>
inline void keep_line(char (&dst)[N], std::string_view line) {
    keep_line(dst, N, line);
}

}  // namespace h2
