#pragma once
// The reader of the impulse-model lists the model menus show (the preamp and the mic modeler):
// a scrambled section-and-key text in the bundle's resources, one section per model, "/" in a
// section name for submenus, a "menu" yes to make the whole name a submenu, a last part
// starting with "-" for a separator. Its size is bounded before anything is read.
#include <cstdint>
#include <functional>
#include <string>

#include "base/files/file.h"

namespace dsp::sampler {

struct model_list_entry {
    std::string submenu_path; // "/"-separated; empty: the top level
    std::string label;
    bool separator = false;
    std::string url;     // canonical sample-URL text; empty when the section names none
    std::string picture; // as written
    std::string volume;  // as written
};

inline constexpr uint64_t max_model_list_bytes = 1 << 20;

// Calls add for every section, in file order. Throws err::exception for a file past the bound,
// one that cannot be read, an empty or a corrupt one; the entries before the error are added.
void read_model_list(const files::file_ptr& file, const std::string& file_name,
                     const std::function<void(const model_list_entry&)>& add);

} // namespace dsp::sampler
