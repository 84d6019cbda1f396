#include "audio/pitchtime/elastique_error.h"

namespace elastique::error {

namespace {

std::string message_for(const std::string& text, int error_number) {
    return error_number == 0 ? text : text + "\nerror id: " + std::to_string(error_number);
}

} // namespace

elastique_error::elastique_error(const std::string& text, int error_number)
    : err::runtime_error(message_for(text, error_number)), error_number_(error_number) {}

elastique_error::~elastique_error() = default;

} // namespace elastique::error
