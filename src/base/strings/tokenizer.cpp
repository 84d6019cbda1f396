#include "base/strings/tokenizer.h"

namespace strings {

tokenizer::tokenizer(const std::string& text, const std::string& delimiters)
    : text_(text), delimiters_(delimiters) {
    find_token(0);
}

void tokenizer::next() {
    if (end_ >= text_.size()) {
        start_ = end_ = text_.size();
        return;
    }
    find_token(end_);
}

void tokenizer::find_token(std::size_t from) {
    const std::size_t first = text_.find_first_not_of(delimiters_, from);
    if (first == std::string::npos) {
        start_ = end_ = text_.size();
        return;
    }
    const std::size_t last = text_.find_first_of(delimiters_, first);
    start_ = first;
    end_ = last == std::string::npos ? text_.size() : last;
}

} // namespace strings
