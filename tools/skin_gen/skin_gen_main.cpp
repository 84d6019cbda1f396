// The skin generator: draws every bitmap of the skin catalogue and writes it as the bundle's
// numbered PNG resource. The build runs it; a catalogue error fails the build with the file,
// line and reason.
//   skin_gen <catalogue> <resources folder> [--gallery <png>] [--stamp <file>]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_gallery.h"
#include "controls/skin/skin_painter.h"
#include "tool_command_line.h"

namespace {

constexpr const char* usage =
    "usage: skin_gen <catalogue> <resources folder> [--gallery <png>] [--stamp <file>]\n"
    "Draws every bitmap of the skin catalogue into the resources folder as a numbered PNG.\n"
    "  --gallery <png>   also a contact sheet of every bitmap\n"
    "  --stamp <file>    written last, once every picture is\n"
    "  --help            this text\n";

} // namespace

int main(int argc, char** argv) {
    oberlune_tools::command_line line(argc, argv, "skin_gen", usage, {{"--gallery", true}, {"--stamp", true}});
    if (line.status() >= 0) return line.status();
    if (line.positional().size() != 2) return line.refuse_with("needs a catalogue and a resources folder");
    const std::string gallery = line.value("--gallery");
    const std::string stamp = line.value("--stamp");
    const std::string catalogue_file = line.positional()[0];
    const std::string resources = line.positional()[1];
    try {
        const quendel::skin::catalogue skin = quendel::skin::catalogue::load(catalogue_file);
        std::error_code ec;
        std::filesystem::create_directories(resources, ec);
        quendel::skin::write_skin(skin, resources);
        if (!gallery.empty()) {
            std::filesystem::create_directories(std::filesystem::path(gallery).parent_path(), ec);
            quendel::skin::write_gallery(skin, resources, gallery);
        }
        // Written last: the build takes the skin as done only when every picture is.
        if (!stamp.empty()) {
            std::ofstream out(stamp, std::ios::trunc);
            out << skin.bitmaps().size() << " bitmaps\n";
            if (!out) throw err::exception("skin_gen: cannot write \"" + stamp + "\"");
        }
    } catch (const err::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skin_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
