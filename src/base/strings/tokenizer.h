#pragma once
// Walks the tokens of a text that lie between delimiter characters; runs of delimiters
// count as one, so "a//b/" gives "a" and "b".
#include <cstddef>
#include <string>

namespace strings {

class tokenizer {
public:
    // Both texts are copied, so temporaries may be passed.
    tokenizer(const std::string& text, const std::string& delimiters);

    // Moves to the next token, or to the end when there is none.
    void next();

    bool at_end() const noexcept { return start_ == end_; }
    // The current token; empty at the end.
    std::string token() const { return text_.substr(start_, end_ - start_); }

private:
    // Places the token at the first non-delimiter at or after from.
    void find_token(std::size_t from);

    std::string text_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::string delimiters_;
};

} // namespace strings
