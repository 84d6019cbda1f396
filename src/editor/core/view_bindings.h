#pragma once
// What the editor's updates ask of views whose own areas build them later: the sample and
// MIDI-file editors' two option buttons, the layer-set chooser, the mixer's lists, the
// modulation editor, and the option menus that work on the selected layer, a section or an
// envelope. Each view implements its interface when it comes; until then the editor finds no
// view (or a view without the interface) and the step does nothing. GUI thread only.
#include <cstdint>

namespace dsp::mixer {
class mixer;
}

namespace dsp::sampler {
class dsp_modifier_list;
class dsp_module_list;
class layer_audio;
class volume_ahdsr;
}

namespace VST::quendel {

// The sample editor and the MIDI-file editor of the zone page.
class zone_view_option_buttons {
public:
    virtual void set_first_option(float value) = 0;
    virtual void set_second_option(float value) = 0;

protected:
    ~zone_view_option_buttons() = default;
};

// The layer-set chooser (-297): its own selected index and its menu's.
class layer_set_chooser {
public:
    virtual void set_selected_index(int32_t index) = 0;

protected:
    ~layer_set_chooser() = default;
};

// The channel strips and the mixer page's lists: store the mixer, recompute their extent, redraw.
class mixer_view_binding {
public:
    virtual void set_mixer(dsp::mixer::mixer* mixer) = 0;

protected:
    ~mixer_view_binding() = default;
};

// The modulation editor of the section page (entry 235).
class modifier_list_binding {
public:
    virtual void set_modifiers(dsp::sampler::dsp_modifier_list* modifiers, dsp::sampler::dsp_module_list* modules,
                               int32_t section_id) = 0;
    virtual void clear() = 0;

protected:
    ~modifier_list_binding() = default;
};

// A menu that works on a layer (none allowed): the alternate and legato menus, the alternates'
// section menus, which rebuild their items.
class layer_menu_binding {
public:
    virtual void set_layer(dsp::sampler::layer_audio* layer) = 0;

protected:
    ~layer_menu_binding() = default;
};

// The section's insert-effect bank menu (-372): the section it stores into (0: none).
class section_menu_binding {
public:
    virtual void set_section_id(int32_t section_id) = 0;

protected:
    ~section_menu_binding() = default;
};

// The section's envelope preset menu (-326): the envelope it reads and writes (none allowed).
class envelope_menu_binding {
public:
    virtual void set_envelope(dsp::sampler::volume_ahdsr* envelope) = 0;

protected:
    ~envelope_menu_binding() = default;
};

} // namespace VST::quendel
