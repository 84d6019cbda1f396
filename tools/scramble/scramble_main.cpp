// Scrambles a clear model list with the resource key into the file the bundle ships, or back:
// the scrambling is its own inverse. Usage: oberlune-scramble <input> <output>. The output is
// written beside itself first and renamed, so a failed run leaves the old file in place.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: oberlune-scramble <input> <output>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "oberlune-scramble: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cryption::easy_crypt::apply(bytes.data(), bytes.size(), 0, 0, (int64_t(1) << 31) - 1,
                                cryption::resource_file_key());
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "oberlune-scramble: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, argv[2], error);
    if (error) {
        std::fprintf(stderr, "oberlune-scramble: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
