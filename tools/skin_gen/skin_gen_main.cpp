// The skin generator: draws every bitmap of the skin catalogue and writes it as the bundle's
// numbered PNG resource. The build runs it; a catalogue error fails the build with the file,
// line and reason.
//   skin_gen <catalogue> <resources folder> [--gallery <png>] [--stamp <file>]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_gallery.h"
#include "controls/skin/skin_painter.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: skin_gen <catalogue> <resources folder> [--gallery <png>] [--stamp <file>]\n");
        return 2;
    }
    std::string gallery, stamp;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--gallery") == 0) gallery = argv[i + 1];
        else if (std::strcmp(argv[i], "--stamp") == 0) stamp = argv[i + 1];
        else {
            std::fprintf(stderr, "skin_gen: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    try {
        const quendel::skin::catalogue skin = quendel::skin::catalogue::load(argv[1]);
        std::error_code ec;
        std::filesystem::create_directories(argv[2], ec);
        quendel::skin::write_skin(skin, argv[2]);
        if (!gallery.empty()) {
            std::filesystem::create_directories(std::filesystem::path(gallery).parent_path(), ec);
            quendel::skin::write_gallery(skin, argv[2], gallery);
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
