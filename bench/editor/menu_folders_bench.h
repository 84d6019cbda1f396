#pragma once
// What the menu benchmarks share: the plain walk their folder menus are measured against, and
// the small engine a menu is built over.
#include <cstddef>

#include "base/files/directory_iterator.h"
#include "base/files/filepath.h"
#include "engine/engine_settings.h"

namespace menu_bench {

// Every item below the folder, the items of its folders too; the iterator lists them sorted by
// name already.
inline std::size_t count_items(const files::filepath& folder) {
    std::size_t n = 0;
    for (files::directory_iterator it(folder), end; it != end; ++it) {
        ++n;
        if (it.current.is_folder()) n += count_items(it.current);
    }
    return n;
}

// One stereo output, no mono outputs, one core.
inline sampler_engine_settings small_engine_settings() {
    sampler_engine_settings s;
    s.stereo_outputs = 1;
    s.mono_outputs = 0;
    s.cpu_cores_to_use = 1;
    return s;
}

} // namespace menu_bench
