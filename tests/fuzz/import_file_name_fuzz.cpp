// Audio file names as the import reads them: both forms, the order and the group counts of
// whatever they give, and the cut of a summary line.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/err/exception.h"
#include "engine/import/file_import_info.h"
#include "engine/import/import_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Names a file system gives are short; a long input still must not take long.
    if (size > 4096) return 0;
    const std::string name(reinterpret_cast<const char*>(data), size);
    const file_name_parse multi = import_names::parse_multi_key(name);
    if (multi.ok && (multi.key < 0 || multi.key > 127)) __builtin_trap();
    const file_name_parse xyz = import_names::parse_xyz(name);
    if (xyz.ok && (xyz.key < 0 || xyz.key > 127)) __builtin_trap();
    static file_import_info group("fuzz");
    try {
        if (xyz.ok) group.count_file(xyz.key, xyz.y, xyz.z);
    } catch (const err::exception&) {
    }
    (void)group.get_layer_count(xyz.key, xyz.z);
    const std::string_view half(name.data(), size / 2);
    if (import_names::less(name, half) && import_names::less(half, name)) __builtin_trap();
    (void)import_names::equal(name, multi.base);
    const std::string_view cut = cut_between_characters(name, size / 3);
    if (cut.size() > size / 3) __builtin_trap();
    if (!cut.empty() && cut.size() < size && (static_cast<unsigned char>(name[cut.size()]) & 0xC0) == 0x80)
        __builtin_trap();
    return 0;
}
