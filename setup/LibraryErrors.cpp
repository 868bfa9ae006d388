// The C++ library reports a misuse of its containers (a string grown past its maximum, an index
// out of range) through these functions. Its own versions throw its standard exception classes,
// whose message copies bring the library's whole old-ABI string along (some 80 KiB of the
// program). The setup program's versions throw the same conditions with the same texts as
// SetupError, which ends in the same error box; allocation failures stay std::bad_alloc.
// Should the library need one of its versions after all, the link fails on the duplicate.
#include <cstdarg>
#include <cstddef>
#include <new>
#include <string>

#include "tools/Error.h"

namespace {

// The library's messages use "%s", "%zu" and "%%" only; anything else is copied as it stands.
std::string FormatLibraryMessage(const char* format, va_list args) {
    std::string text;
    for (const char* at = format; *at; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            text += va_arg(args, const char*);
            at += 1;
        } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
            text += std::to_string(va_arg(args, std::size_t));
            at += 2;
        } else if (at[0] == '%' && at[1] == '%') {
            text += '%';
            at += 1;
        } else {
            text += *at;
        }
    }
    return text;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* what) { throw SetupError(what); }
void __throw_logic_error(const char* what) { throw SetupError(what); }

void __throw_out_of_range_fmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatLibraryMessage(format, args);
    va_end(args);
    throw SetupError(text);
}

}  // namespace std
