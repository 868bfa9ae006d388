#pragma once
// A plain list of single-byte strings in file order, with the platform's loading rule and its
// "List index out of bounds" error.
#include <cstddef>
#include <string>
#include <vector>

class TStringList {
public:
    void Clear() { lines_.clear(); }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    int Count() const { return static_cast<int>(lines_.size()); }
    // Throws SetupError "List index out of bounds (N)" for an index outside the list.
    const std::string& Strings(int index) const;

    // Replaces the list with the lines of text: a line ends at CR LF, CR or LF; a last line without
    // an ending still counts, an ending after the last line adds no empty line; a zero byte ends the
    // text. Lines are kept as they stand.
    void LoadFromText(const char* text, std::size_t size);

private:
    std::vector<std::string> lines_;
};
