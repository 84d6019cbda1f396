#pragma once
// The section commands of the mapping page's two menus: cut, copy and paste of the selected
// sections through the process-wide section clipboard, import and export of section files,
// replacing a section by a file's, duplicate, rename and the deletes. Sections travel as
// section-file chunks read back into a layer of their own, whose sections, zones and modules
// then move into the selected layer. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/vst_control.h"

class hd_access;
class sampler_engine;

namespace files {
class filepath;
}
namespace quendel::filez {
class audio_pools;
}
namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

// Writes a whole file in place of the path's; throws on failure, the old file staying.
using section_file_writer = void (*)(const std::string& path, std::string_view bytes);

// The files above this size are no section files anyone made.
constexpr uint64_t section_file_limit = 64ull << 20;

struct section_command_setting {
    sampler_engine& engine;
    hd_access& hd;
    ::quendel::filez::audio_pools& pools;
    VST::Controls::CVSTControlListener& listener;
    // Questions go to the view the menu popped up in, file dialogs to this parent.
    const void* question_parent = nullptr;
    const void* dialog_parent = nullptr;
    // The section list's menu leaves rename and the follow-up of duplicate to its owner.
    bool section_list = false;
    section_file_writer write_file = nullptr;
};

// Runs the command on the selected layer; false when it is no section command.
bool run_section_command(const section_command_setting& setting, int command);

// The whole file when its first 8 bytes are a section-file chunk header and it is below the
// limit; anything else throws the reader's error without reading the rest.
std::string read_section_file(const files::filepath& file);

// Moves the sections, zones and modules of the loaded layer into the target as its only list
// selection (names made unique when asked); the zone undo goes. The id of the last section
// added, 0 when none.
int32_t insert_loaded_sections(sampler_engine& engine, ::quendel::filez::audio_pools& pools,
                               dsp::sampler::layer_audio& target, std::unique_ptr<dsp::sampler::layer_audio> loaded,
                               bool unique_names);

} // namespace VST::quendel
