// The layout step of the import: the loaded files become sections, alternates and zones of
// the layer in one of the five layouts. Every file is placed under its own guard, so one that
// fails is refused with its error and the others are still placed.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "engine/import/import_info.h"
#include "engine/layer/layer_audio.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;
using layer_exclusive_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

constexpr const char* untitled_section_base = "* untitled new section";
// The pitch classes of the black keys, bit k for k mod 12.
constexpr uint32_t black_key_mask = 0x54A;

bool is_black_key(int32_t key) noexcept { return ((black_key_mask >> (key % 12)) & 1) != 0; }

// A new section with the defaults every new section gets; its id.
int32_t add_import_section(layer_audio& layer, const std::string& name, bool shown) {
    dsp::sampler::keygroup_settings settings;
    settings.name = name;
    auto section = std::make_unique<keygroup>(settings);
    if (shown) section->set_flag(keygroup::flag_shown, true);
    return layer.add_keygroup(std::move(section));
}

// Only the zones placed next stay selected, and the zone undo cannot bring back the zones
// from before.
void clear_import_selection(layer_audio& layer) {
    layer.deselect_all_zones();
    layer.clear_undo();
}

struct zone_placement {
    int32_t root = 60;
    int32_t key_low = 60;
    int32_t key_high = 60;
    std::pair<int32_t, int32_t> velocities{0, 127};
    int32_t section = 0;
};

zone_placement on_one_key(int32_t key, std::pair<int32_t, int32_t> velocities, int32_t section) {
    return {key, key, key, velocities, section};
}

// The zone is built outside the layer's lock and added under it, one at a time, so a block of
// the layer never waits for more than one zone.
void place_zone(layer_audio& layer, quendel::filez::audio_pools& pools, const import_info::file_entry& file,
           const zone_placement& where) {
    dsp::sampler::zone_settings settings;
    settings.id = -1;
    settings.root_key = where.root;
    settings.key_low = where.key_low;
    settings.key_high = where.key_high;
    settings.velocity_low = where.velocities.first;
    settings.velocity_high = where.velocities.second;
    settings.name = file.url.get_file_name();
    settings.flags = zone::flag_selected;
    const bool looped = file.audio && file.audio->get_loop().mode != 0;
    settings.play_mode = looped ? zone::play_loop_forward : zone::play_sample;
    settings.section_id = where.section;
    const dsp::sampler::zone_sample part(file.audio.get(), &pools.get_page_allocator(), file.url.to_string());
    const zone made(settings, part);
    layer_exclusive_hold hold(layer.get_layer_lock());
    layer.add_zone(made);
}

// Runs one file's step; an error refuses the file with its message and the layout goes on.
template <class Step>
void guarded_file_step(import_info& context, const import_info::file_entry& file, Step&& step) {
    try {
        step();
    } catch (const err::exception& e) {
        context.refuse(file.url.get_file_name(), e.what(), false);
    } catch (const std::exception& e) {
        context.refuse(file.url.get_file_name(), e.what(), false);
    } catch (...) {
        context.refuse(file.url.get_file_name(), "unknown error", false);
    }
}

// The parent section of an alternate over the member sections, the alternate with the members
// in the first steps of its table, and the parent linked to it. False when the parent cannot
// be found in the layer.
bool add_alternate_group(layer_audio& layer, const std::string& name, const std::vector<int32_t>& members) {
    const int32_t parent_id = add_import_section(layer, name, false);
    if (layer.find_section(parent_id) == nullptr) return false;
    // The steps are written before the layer takes its copy, so no block sees a half-filled table.
    dsp::sampler::alternate group(name, 0, parent_id);
    for (std::size_t i = 0; i < members.size() && i < group.main_slots.size(); ++i) {
        group.main_slots[i].section_id = members[i];
        group.main_slots[i].flags = 0;
    }
    const int32_t alternate_id = layer.add_alternate(group);
    // Linked only now: the layer's rebuild removes a section that names no existing alternate.
    {
        layer_exclusive_hold hold(layer.get_layer_lock());
        if (keygroup* parent = layer.find_section(parent_id)) parent->set_owner_alternate(alternate_id);
    }
    layer.refresh_sections();
    return true;
}

} // namespace

void import_info::build_sections_and_zones(quendel::filez::audio_pools& pools) {
    place_files(pools);
    pools.prefill();
}

void import_info::place_files(quendel::filez::audio_pools& pools) {
    const std::size_t zones_before = layer->get_zone_count();
    switch (mode.mode) {
    case import_layout::xyz:
        build_xyz(pools);
        break;
    case import_layout::multi_key:
        build_multi_key(pools);
        break;
    case import_layout::chromatic:
        build_chromatic(pools);
        break;
    case import_layout::one_key:
        build_one_key(pools);
        break;
    case import_layout::quick:
        build_quick(pools);
        break;
    default:
        break;
    }
    if (layer->get_zone_count() != zones_before) layer->refresh_sections();
}

void import_info::build_xyz(quendel::filez::audio_pools& pools) {
    const bool per_velocity = mode.xyz_one_section_per_velocity;
    for (const std::unique_ptr<file_import_info>& group : groups) {
        const std::string prefix = layer->make_unique_name("* " + group->name);
        // add_file keeps both within the tables (Z at most 16, Y at most 128).
        const auto zmax = int32_t(uint32_t(group->largest_z));
        const auto ymax = int32_t(uint32_t(group->largest_y));
        std::vector<int32_t> ids;
        bool grouped = true;
        if (!per_velocity) {
            for (int32_t z = 1; z <= zmax; ++z) ids.push_back(add_import_section(*layer, prefix + "-" + std::to_string(z), true));
            if (zmax >= 2) grouped = add_alternate_group(*layer, "*" + prefix, ids);
        } else {
            for (int32_t y = 1; y <= ymax; ++y)
                for (int32_t z = 1; z <= zmax; ++z)
                    ids.push_back(add_import_section(*layer, prefix + "-" + std::to_string(y) + "-" + std::to_string(z), true));
            if (zmax >= 2)
                for (int32_t y = 1; y <= ymax; ++y) {
                    const auto first = ids.begin() + std::ptrdiff_t(y - 1) * zmax;
                    add_alternate_group(*layer, "*" + prefix + "-" + std::to_string(y),
                                        std::vector<int32_t>(first, first + zmax));
                }
        }
        clear_import_selection(*layer);
        for (const file_entry& file : files) {
            if (!file.name.ok || !import_names::equal(file.name.base, group->name)) continue;
            if (!grouped) {
                refuse(file.url.get_file_name(), "the alternate of its group could not be made", false);
                continue;
            }
            guarded_file_step(*this, file, [&] {
                const int32_t n = group->get_layer_count(file.name.key, file.name.z);
                const int32_t v = mode.xyz_first_velocity_loudest ? n - 1 - file.name.y : file.name.y;
                int32_t section = 0;
                if (file.name.z >= 0) {
                    const std::size_t at = std::size_t(per_velocity ? v * zmax + file.name.z : file.name.z);
                    section = ids.at(at);
                }
                place_zone(*layer, pools, file, on_one_key(file.name.key + key_offset, velocity_split(v, n), section));
            });
        }
    }
}

void import_info::build_multi_key(quendel::filez::audio_pools& pools) {
    int32_t section = 0;
    if (mode.multi_key_create_section)
        section = add_import_section(*layer, layer->make_unique_name(untitled_section_base), true);
    else
        layer->set_flags(layer_audio::flag_show_unsectioned);
    clear_import_selection(*layer);
    // Without a section the zones start at velocity 1, as the layout has always done.
    const std::pair<int32_t, int32_t> velocities{section != 0 ? 0 : 1, 127};
    for (const file_entry& file : files) {
        if (file.url.get_file_name().empty()) {
            refuse(file.url.get_file_name(), "the file has no name", false);
            continue;
        }
        guarded_file_step(*this, file, [&] { place_zone(*layer, pools, file, on_one_key(file.name.key + key_offset, velocities, section)); });
    }
}

void import_info::build_chromatic(quendel::filez::audio_pools& pools) {
    int32_t key = std::max(mode.chromatic_key, 0);
    if (!mode.chromatic_section_per_zone) layer->set_flags(layer_audio::flag_show_unsectioned);
    clear_import_selection(*layer);
    for (const file_entry& file : files) {
        if (key > 127) key = 0;
        if (mode.chromatic_key_filter == 1 && is_black_key(key)) key = key + 1 > 127 ? 0 : key + 1;
        if (mode.chromatic_key_filter == 2)
            while (!is_black_key(key)) key = key + 1 > 127 ? 0 : key + 1;
        guarded_file_step(*this, file, [&] {
            int32_t section = 0;
            if (mode.chromatic_section_per_zone)
                section = add_import_section(*layer, "* " + std::string(import_names::stem_of(file.url.get_file_name())), true);
            place_zone(*layer, pools, file, on_one_key(key, {0, 127}, section));
        });
        ++key;
    }
}

void import_info::build_one_key(quendel::filez::audio_pools& pools) {
    const int32_t key = mode.one_key_key >= 0 && mode.one_key_key <= 127 ? mode.one_key_key : 0;
    // A key splits into at most 128 velocity layers: more would give empty ranges.
    const auto n = int32_t(std::min<std::size_t>(files.size(), std::size_t(most_layers)));
    int32_t section = 0;
    if (mode.one_key_create_sections)
        section = add_import_section(*layer, layer->make_unique_name(untitled_section_base), true);
    else
        layer->set_flags(layer_audio::flag_show_unsectioned);
    clear_import_selection(*layer);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const file_entry& file = files[i];
        if (i >= std::size_t(n)) {
            refuse(file.url.get_file_name(), "more than 128 velocity layers on one key", false);
            continue;
        }
        if (file.url.get_file_name().empty()) {
            refuse(file.url.get_file_name(), "the file has no name", false);
            continue;
        }
        const int32_t v = mode.one_key_first_velocity_loudest ? n - 1 - int32_t(i) : int32_t(i);
        guarded_file_step(*this, file, [&] { place_zone(*layer, pools, file, on_one_key(key, velocity_split(v, n), section)); });
    }
}

void import_info::build_quick(quendel::filez::audio_pools& pools) {
    layer->set_flags(layer_audio::flag_show_unsectioned);
    clear_import_selection(*layer);
    for (const file_entry& file : files) {
        if (file.url.get_file_name().empty()) {
            refuse(file.url.get_file_name(), "the file has no name", false);
            continue;
        }
        guarded_file_step(*this, file, [&] { place_zone(*layer, pools, file, {60, 0, 127, {1, 127}, 0}); });
    }
}
