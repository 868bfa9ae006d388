#include "tools/StringList.h"

#include <cstring>

#include "tools/Error.h"

const std::string& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count()) {
        throw SetupError(FormatMessageText("List index out of bounds (%d)", std::to_string(index)));
    }
    return lines_[static_cast<std::size_t>(index)];
}

void TStringList::LoadFromText(const char* text, std::size_t size) {
    Clear();
    const char* zero = static_cast<const char*>(std::memchr(text, '\0', size));
    const char* end = zero ? zero : text + size;
    const char* line = text;
    while (line < end) {
        const char* stop = line;
        while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
        lines_.emplace_back(line, stop);
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n') ++stop;  // CR LF
        line = stop + 1;
    }
}
