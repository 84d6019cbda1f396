#pragma once
// What the layer strip's two drop handlers share (layer_edit_drop.cpp): the dropped files by
// kind, and the merge of section files, the MIDI-file zones and the audio import into one
// layer, each found again by its id. GUI thread, inside the toolkit's drop call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "editor/mapping/layer_edit.h"

namespace platform::gui {
class CDragContainer;
class CFrame;
}
namespace quendel::filez {
class audio_load_context;
}

namespace VST::quendel {

class layer_edit_view;

// The steps both drop handlers share.
class layer_edit_drop {
public:
    static constexpr int32_t folder_levels = 3;
    static constexpr const char* audio_refused_text = "One or more of the selected audio file(s) cannot be imported!";

    struct sorted {
        std::vector<files::filepath> audio;
        std::vector<files::filepath> midi;
        std::vector<files::filepath> layers;
        std::vector<files::filepath> sections;
        bool empty() const { return audio.empty() && midi.empty() && layers.empty() && sections.empty(); }
    };

    static sorted collect(platform::gui::CDragContainer& drag);
    static void send(const layer_strip_setup& setup, int32_t id) {
        if (setup.editor) setup.editor->message(id, nullptr);
    }
    // Lets the frame draw the loading cover now.
    static void redraw(platform::gui::CFrame* frame);
    static void merge_sections(const layer_strip_setup& setup, int32_t layer_id, const std::vector<files::filepath>& files_in,
                               platform::gui::CFrame* parent);
    // False when the dialog was cancelled.
    static bool import_midi(const layer_strip_setup& setup, int32_t layer_id, const std::vector<files::filepath>& files_in,
                            platform::gui::CFrame* parent);
    // True when at least one file gave a sample URL and the import started.
    static bool import_audio(const layer_strip_setup& setup, int32_t layer_id, const std::vector<files::filepath>& files_in,
                             platform::gui::CFrame* parent);
    // The load's context, its dialogs over the parent; null without audio pools.
    static std::unique_ptr<::quendel::filez::audio_load_context> load_context(const layer_strip_setup& setup,
                                                                             platform::gui::CFrame* parent);

    static bool drop_on_slot(layer_edit& slot, platform::gui::CDragContainer* drag);
    static bool drop_on_free_area(layer_edit_view& list, platform::gui::CDragContainer* drag);
};

} // namespace VST::quendel
