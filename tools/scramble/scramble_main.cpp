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
#include "tool_command_line.h"

namespace {

constexpr const char* usage =
    "usage: oberlune-scramble <input> <output>\n"
    "Scrambles a clear model list with the resource key into the file the bundle ships, or back.\n"
    "  --help    this text\n";

} // namespace

int main(int argc, char** argv) {
    oberlune_tools::command_line line(argc, argv, "oberlune-scramble", usage, {});
    if (line.status() >= 0) return line.status();
    if (line.positional().size() != 2) return line.refuse_with("needs an input and an output file");
    const std::string input = line.positional()[0];
    const std::string output = line.positional()[1];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "oberlune-scramble: cannot read %s\n", input.c_str());
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cryption::easy_crypt::apply(bytes.data(), bytes.size(), 0, 0, (int64_t(1) << 31) - 1,
                                cryption::resource_file_key());
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "oberlune-scramble: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) {
        std::fprintf(stderr, "oberlune-scramble: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
