#pragma once
// The one exception type of the program. Its message is the text the user sees in the error box
// when no handler catches it, so it is worded like the platform's own messages.
#include <stdexcept>
#include <string>

class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces the first "%s" or "%d" of a message pattern with arg.
std::string FormatMessageText(const std::string& pattern, const std::string& arg);
