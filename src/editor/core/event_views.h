#pragma once
// What the event handler asks of views whose own areas build them later: the zone page's
// sample editor and MIDI-file editor, and the layer list of the left column. Each view
// implements its interface when it comes; until then the editor finds no view (or a view
// without the interface) and the step does nothing. GUI thread only.
#include <cstdint>
#include <string>

class project;

namespace dsp::sampler {
class layer_audio;
class multi;
class zone;
class zone_sample;
}

namespace midi {
class midi_region_ex;
}

namespace VST::quendel {

// The zone page's sample editor: the zone's sample, or nothing.
class sample_editor_binding {
public:
    // The zone and its sample part stay the caller's; the editor holds a counted reference to
    // the zone while it shows it.
    virtual void set_zone(dsp::sampler::zone_sample* sample, dsp::sampler::layer_audio* layer, bool sliced,
                          dsp::sampler::zone* shown) = 0;
    // Lets go of the zone, its data, values and scroll ranges; marks the view dirty.
    virtual void clear() = 0;
    // The loop controls on or off.
    virtual void set_loop_mode(bool on) = 0;

protected:
    ~sample_editor_binding() = default;
};

// The zone page's MIDI-file editor: a MIDI-file zone's region, or nothing.
class midi_editor_binding {
public:
    virtual void set_zone(midi::midi_region_ex* region, dsp::sampler::layer_audio* layer, int32_t zone_id,
                          const std::string& file_name) = 0;
    virtual void clear() = 0;

protected:
    ~midi_editor_binding() = default;
};

// The left column's layer list (-304): the selected layer set of the project, or nothing; its
// scroll range follows its number of layers.
class layer_list_binding {
public:
    virtual void set_multi(project* shown, dsp::sampler::multi* set) = 0;
    virtual void clear() = 0;
    virtual void update_scroll_range() = 0;
    // The editor's teardown: the list lets go of its slots and of the shared menus they hold,
    // so that the editor's release of its shared menus is their last.
    virtual void release_shared_menus() = 0;

protected:
    ~layer_list_binding() = default;
};

} // namespace VST::quendel
