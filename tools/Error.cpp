#include "tools/Error.h"

std::string FormatMessageText(const std::string& pattern, const std::string& arg) {
    std::string text = pattern;
    for (const char* placeholder : {"%s", "%d"}) {
        std::string::size_type at = text.find(placeholder);
        if (at != std::string::npos) {
            return text.replace(at, 2, arg);
        }
    }
    return text;
}
