#pragma once
// The files that are no files, made once per run in the folders the fuzz targets read from,
// beside their inputs: "fifo.<ext>" (a named pipe nobody writes to), "socket.<ext>" and
// "device.<ext>". Inputs name them like any other file; a reader that opened one and waited
// would show as a hang.
#include <filesystem>
#include <string>

#include "base/non_regular_files.h"

namespace fuzz_input {

inline constexpr const char* special_file_stems[] = {"fifo", "socket", "device"};

inline void make_special_files_beside(const std::filesystem::path& folder, const std::string& extension) {
    // The sockets stay bound for the whole run.
    static testing_support::special_files held;
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < 3; ++i)
        held.make(testing_support::special_kinds[i], (folder / (std::string(special_file_stems[i]) + "." + extension)).string());
}

} // namespace fuzz_input
