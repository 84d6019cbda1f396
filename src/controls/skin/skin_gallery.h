#pragma once
// A contact sheet of the skin for review: every bitmap of the catalogue as loaded from the
// resources folder, on a checkerboard so that alpha shows, with its number, resource file and
// size above it and its regions outlined (frame by frame for strips, knobs and buttons).
#include <string>

#include "controls/skin/skin_catalogue.h"

namespace quendel::skin {

// Throws err::exception when a bitmap does not load or the sheet cannot be written.
void write_gallery(const catalogue& skin, const std::string& resources_folder, const std::string& path);

} // namespace quendel::skin
