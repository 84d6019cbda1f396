#pragma once
// The plug-in instance's holder of the editor's content browsers (layers, layer sets,
// projects, sections, audio files, MIDI files): which one the browser page shows and the
// accessors that act on that one. It lives as long as the editor object, so the browser
// controls of every opening point into it and never own it. So far it holds the layer
// browser; the other kinds come with their own browsers, and until then a type without its
// browser reads as idle and unfiltered and keeps no key. Editor's thread, except what the
// browsers' workers change behind their own atomics.
#include <cstdint>

#include "controls/browser_key_info.h"
#include "editor/browser/layer_browser_info.h"

namespace quendel {

class global_obl_browser_info : public VST::quendel::browser_key_info {
public:
    enum browser_type_number : int32_t {
        type_layers = 0,
        type_layer_sets = 1,
        type_projects = 2,
        type_sections = 3,
        type_audio_files = 4,
        type_midi_files = 5,
    };
    static constexpr int32_t type_count = 6;

    // Ends by queueing the layer browser's first scan. The references must outlive the holder.
    global_obl_browser_info(const files::filepath& layers_root, files::file_access& access,
                            settings::oberlune_libraries& libraries, sampler_engine& engine);
    ~global_obl_browser_info() override;
    global_obl_browser_info(const global_obl_browser_info&) = delete;
    global_obl_browser_info& operator=(const global_obl_browser_info&) = delete;

    // The current type's worker has a job queued or running (its own atomics); false for a
    // type outside 0 to 5 and for the kinds still to come.
    bool is_scanning() const;

    // The current browser's date filter in days (0 for a type without a browser).
    int32_t get_date_filter() const;
    // The audio-file browser's filters, read only while it is the current type: 0 otherwise,
    // and 0 until that browser comes.
    int32_t get_samplerate_filter() const { return 0; }
    int32_t get_bits_filter() const { return 0; }
    int32_t get_channels_filter() const { return 0; }
    int32_t get_file_type_filter() const { return 0; }

    // Only the audio and MIDI browsers keep an audition key: the current type's reads 0 for the
    // others; until the audio browser comes, its key reads as none (no key to show) and a key
    // given to it is ignored.
    static constexpr int32_t no_key = -2;
    int32_t get_browser_key() const override { return 0; }
    void set_browser_key(int32_t) override {}
    int32_t get_audio_browser_key() const override { return no_key; }
    void set_audio_browser_key(int32_t) override {}

    layer_browser_info layers;
    // Written by the editor when a type tab is pressed; 0 when made.
    int32_t browser_type = type_layers;
};

} // namespace quendel
