#pragma once
// The one exception type of the program. Its message is the text the user sees in the error box
// when no handler catches it, so it is worded like the platform's own messages.
#include <exception>
#include <string>

class SetupError : public std::exception {
public:
    explicit SetupError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Replaces the first "%s" or "%d" of a message pattern with arg.
std::string FormatMessageText(const std::string& pattern, const std::string& arg);
