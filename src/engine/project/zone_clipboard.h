#pragma once
// The mapping editor's zone clipboard, one per plug-in instance: cut, copy and paste of the
// selected zones between layers (paste shifted to a target key), and the editor's other zone
// and section operations that work through a layer's own zone operations: duplicating,
// copying and moving zones into a section, deleting and cloning a section, the selection's
// bounds, and the sample-less working copies the zone editor drags.
//
// Threads: the GUI thread. The layers lock their zone lists themselves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "voice/zone.h"

class project;

namespace dsp::sampler {

class layer_audio;

// Left, top, right and bottom of the selection in the key-by-velocity map.
struct zone_selection_bounds {
    int32_t key_low = 127;
    int32_t velocity_high = 0;
    int32_t key_high = 0;
    int32_t velocity_low = 127;
};

class zone_clipboard {
public:
    zone_clipboard() = default;

    // The selected zones themselves move into the clipboard (the layer's voices stop).
    void cut(layer_audio& layer);
    // Copies of the selected zones; the layer is not changed.
    void copy(layer_audio& layer);
    // Copies of the clipboard's zones, shifted so that its lowest key lands on the target key,
    // become the layer's selection. Zones that would leave the keyboard are left out after an
    // OK to the question.
    void paste(layer_audio& layer, int32_t target_key, const void* parent_window = nullptr);

    // The selected zones again, on top of themselves, as the new selection.
    static void duplicate_zones(layer_audio& layer);
    // Copies of the selected zones ("copy of " names) into the section.
    static void copy_to_section(layer_audio& layer, int32_t section_id);
    // The selected zones into the section (0: none).
    static void move_to_section(layer_audio& layer, int32_t section_id);
    // After a Yes: the section goes, its zones stay without section.
    static void delete_section(::project* owner, layer_audio& layer, int32_t section_id,
                               const void* parent_window = nullptr);
    // A copy of the section under a unique name with copies of all its zones; its id, 0 when
    // the section does not exist.
    static int32_t clone_section(layer_audio& layer, int32_t section_id);
    static zone_selection_bounds get_selected_bounds(const layer_audio& layer);

    // Sample-less copies of all the layer's zones for dragging.
    void set_drag_zones(const layer_audio& layer);
    // Null when no drag copy has the id.
    zone* find_drag_zone(int32_t zone_id) const noexcept;
    // The same for a walk over the zones in the order the copies were taken: the search
    // starts at the position after the last one found (kept in `next`) and wraps, so that a
    // walk in list order finds each copy at once; an id is matched all the same.
    zone* find_drag_zone(int32_t zone_id, std::size_t& next) const noexcept;

    const zone_vector& get_zones() const noexcept { return zones_; }
    int32_t get_lowest_key() const noexcept { return lowest_key_; }
    int32_t get_highest_key() const noexcept { return highest_key_; }
    int32_t get_paste_key() const noexcept { return paste_key_; }

private:
    void take_key_range();

    zone_vector zones_;
    int32_t lowest_key_ = 128;
    int32_t highest_key_ = -1;
    int32_t paste_key_ = 0;
    zone_vector drag_zones_;
};

// The prefix, a space and the next number no alternate name of the layer starts with.
std::string make_unique_alternate_name(const layer_audio& layer, const std::string& prefix);

} // namespace dsp::sampler
