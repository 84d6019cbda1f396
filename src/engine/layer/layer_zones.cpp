// Zones of a layer: adding, removing (with the question first), the remember list that pins
// their start pages, the sample data's release and reload; and the bookkeeping of sections
// and modules after structural edits, with the editing state reset after a load.
#include <algorithm>
#include <thread>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "base/platform/process.h"
#include "engine/layer/layer_audio.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "modulation/dsp_modifier_tables.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;
constexpr const char* dialog_title = "Holvo Oberlune";

bool is_in_use(const zone& z) noexcept { return z.sample().get_play_count() > 0; }

// Sources the audio pools give a layer at most once per section other than the layer's own.
bool layer_only_source(int32_t kind) noexcept {
    return kind == source_step_sequencer || kind == source_arpeggiator || kind == source_arranger ||
           kind == source_step_sequencer_pro;
}

} // namespace

// ---- zone list -----------------------------------------------------------------------------------

int32_t layer_audio::add_zone(const zone& z) { return add_zone_copy(z); }

int32_t layer_audio::add_zone_copy(const zone& z) {
    modified_ = 1;
    zone_ptr copy(new zone(z));
    copy->set_id(next_id());
    {
        exclusive zones(zone_lock_);
        zones_.push_back(copy);
    }
    copy->sample().set_elastique_mode(data_mode_);
    enter_lookup(copy);
    if (copy->is_midi_file()) {
        midi_file_zones_.push_back(copy);
        prepare_midi_players();
    }
    rebuild_remember_items_for(*copy);
    solo_recompute_.store(1);
    zones_changed_ = 1;
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
    return copy->get_id();
}

void layer_audio::add_zone_reference(zone_ptr z) {
    if (!z) return;
    {
        exclusive zones(zone_lock_);
        zones_.push_back(z);
    }
    z->sample().set_elastique_mode(data_mode_);
}

// The zone leaves every key list and enters its section's again; the render reads the lists,
// so this waits for its block.
void layer_audio::rebuild_zone_lookup_for(zone& z) {
    {
        exclusive hold(layer_lock_);
        drop_from_lookup(&z);
        enter_lookup(zone_ptr(&z));
        zone_change_count_.fetch_add(1, std::memory_order_relaxed);
    }
    rebuild_remember_items_for(z);
}

// The zone enters its section's key lists; a zone played at note-off marks its section, whose
// note-offs look for release zones only when marked. The caller holds the layer lock.
void layer_audio::enter_lookup(const zone_ptr& z) {
    keygroup* s = z->get_section_id() == 0 ? default_section_ : sections_.find_by_id(z->get_section_id());
    if (s == nullptr || z->is_midi_file()) return;
    for (int32_t k = std::max(z->get_key_low(), 0); k <= std::min(z->get_key_high(), 127); ++k) s->per_key[k].push_back(z);
    if (zone::is_note_off_mode(z->get_play_mode())) s->release_zone_marker = 1;
}

// The pitch marks read every sample through: analysed aside, with no lock held, and swapped in
// with the mode under the lock.
void layer_audio::set_elastique_mode(int32_t mode) {
    mode = mode == 1 ? 1 : 0;
    if (mode == data_mode_) return;
    std::vector<std::pair<zone_ptr, zone_sample::found_audio>> analysed;
    {
        shared_hold zones(zone_lock_);
        analysed.reserve(zones_.size());
        for (const zone_ptr& z : zones_) analysed.emplace_back(z, zone_sample::found_audio{});
    }
    for (auto& [z, marks] : analysed) marks = z->sample().analyse_for_mode(mode);
    {
        exclusive hold(layer_lock_);
        data_mode_ = mode;
        modified_ = 1;
        for (auto& [z, marks] : analysed) z->sample().set_elastique_mode_with(mode, marks);
    }
    // The marks the zones let go of are freed here, after the lock.
}

void layer_audio::replace_selected_zone_file(const void* parent_window, quendel::filez::audio_load_context& context) {
    int32_t selected = 0;
    {
        shared_hold zones(zone_lock_);
        selected = int32_t(std::count_if(zones_.begin(), zones_.end(), [](const zone_ptr& z) { return z->is_selected(); }));
    }
    if (selected != 1) return;
    const files::filepath chosen = platform::open_file_dialog(std::string(), files::filepath(), {}, nullptr, parent_window);
    if (!chosen.is_valid()) return;
    const quendel::filez::sample_url url(chosen, context.get_pools().get_file_access());
    if (url.empty()) {
        platform::message_box("Cannot load file!", dialog_title, parent_window);
        return;
    }
    replace_selected_zone_audio(url.to_string(), context);
}

// The new sample is found (and may be asked for) with no lock held; the zone takes it in under
// the layer lock with the blocks held off.
void layer_audio::replace_selected_zone_audio(const std::string& url, quendel::filez::audio_load_context& context) {
    zone_ptr replaced;
    {
        shared_hold zones(zone_lock_);
        const auto it = std::find_if(zones_.begin(), zones_.end(), [](const zone_ptr& z) { return z->is_selected(); });
        if (it == zones_.end()) return;
        replaced = *it;
    }
    zone_sample::found_audio found = replaced->sample().find_replacement(url, context, reads_whole_samples());
    {
        const blocks_held_off paused(*this);
        exclusive hold(layer_lock_);
        reset_hard();
        replaced->sample().take_replacement(found);
    }
    replaced->sample().finish_replacement();
    // Only the editor reads the name.
    const quendel::filez::sample_url parsed(url);
    replaced->set_name(parsed.get_folder().empty() ? parsed.get_file_name()
                                                     : parsed.get_folder() + "/" + parsed.get_file_name());
    rebuild_zone_lookup_for(*replaced);
}

// A removed zone leaves the key lists at once: the next block would start voices on it, and the
// zone would go under them at the next refresh. The caller holds the layer lock.
void layer_audio::drop_from_lookup(const zone* z) noexcept {
    for (keygroup& s : sections_)
        for (zone_vector& keys : s.per_key)
            keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const zone_ptr& p) { return p.get() == z; }), keys.end());
}

void layer_audio::remove_zone(int32_t zone_id) {
    reset_hard();
    modified_ = 1;
    zone_ptr removed; // let go of after the zone lock
    {
        exclusive zones(zone_lock_);
        const auto it = std::find_if(zones_.begin(), zones_.end(), [&](const zone_ptr& z) { return z->get_id() == zone_id; });
        if (it != zones_.end()) {
            remove_zone_remember_items(remember_, it->get());
            removed = *it;
            zones_.erase(it);
        }
    }
    if (removed) drop_from_lookup(removed.get());
    zones_changed_ = 1;
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
    retire_zone(removed);
}

// Removes under both locks every zone the predicate names, keeping the order of the others,
// and takes them out of the key lists before the render runs again.
void layer_audio::remove_zones_if(bool (*remove)(const layer_audio&, const zone&)) {
    zone_vector removed; // let go of after the locks
    {
        exclusive hold(layer_lock_);
        reset_hard();
        modified_ = 1;
        {
            exclusive zones(zone_lock_);
            for (const zone_ptr& z : zones_)
                if (remove(*this, *z)) {
                    remove_zone_remember_items(remember_, z.get());
                    removed.push_back(z);
                }
            zones_.erase(std::remove_if(zones_.begin(), zones_.end(), [&](const zone_ptr& z) { return remove(*this, *z); }),
                         zones_.end());
        }
        for (const zone_ptr& z : removed) drop_from_lookup(z.get());
        zones_changed_ = 1;
        zone_change_count_.fetch_add(1, std::memory_order_relaxed);
    }
    retire_zones(removed);
}

void layer_audio::remove_selected_zones() {
    remove_zones_if([](const layer_audio&, const zone& z) { return z.is_selected(); });
}

void layer_audio::delete_selected_zones(const void* parent_window) {
    bool any = false;
    {
        shared_hold zones(zone_lock_);
        any = std::any_of(zones_.begin(), zones_.end(), [](const zone_ptr& z) { return z->is_selected(); });
    }
    if (!any) return;
    if (!platform::message_box_yes_no("Are you sure to delete the selected File(s)?", dialog_title, parent_window)) return;
    save_undo_zones();
    remove_selected_zones();
    refresh_sections();
}

void layer_audio::trim_to_selected_zones(const void* parent_window) {
    bool any = false;
    {
        shared_hold zones(zone_lock_);
        any = std::any_of(zones_.begin(), zones_.end(), [](const zone_ptr& z) { return z->is_selected(); });
    }
    if (!any) return;
    if (!platform::message_box_yes_no("Are you sure to trim to the selected Zone(s)?", dialog_title, parent_window))
        return;
    save_undo_zones();
    // Zones the mapping view does not show stay, selected or not.
    remove_zones_if([](const layer_audio& l, const zone& z) { return l.is_zone_visible(z) && !z.is_selected(); });
    refresh_sections();
}

bool layer_audio::is_zone_visible(const zone& z) const noexcept {
    if (z.is_midi_file())
        return (get_flags() & 0x20000000u) != 0 && (second_flags_ & 0x20) == 0;
    if (z.get_section_id() == 0) return (get_flags() & flag_show_unsectioned) != 0;
    const keygroup* s = sections_.find_by_id(z.get_section_id());
    return s != nullptr && s->has_flag(keygroup::flag_shown);
}

void layer_audio::clear_dangling_zone_sections() {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->get_section_id() != 0 && sections_.find_by_id(z->get_section_id()) == nullptr) z->set_section(0);
}

// The copy is made aside; only the exchange of the steps holds the locks. The replaced step
// goes through the retirement list.
void layer_audio::save_undo_zones() {
    modified_ = 1;
    zone_vector snapshot;
    {
        shared_hold zones(zone_lock_);
        snapshot = copy_all_zones(zones_);
    }
    keep_undo_zones(std::move(snapshot));
}

void layer_audio::keep_undo_zones(zone_vector snapshot) {
    modified_ = 1;
    {
        exclusive hold(layer_lock_);
        exclusive zones(zone_lock_);
        undo_zones_.swap(snapshot);
        undo_available_ = 1;
        redo_available_ = 0;
    }
    retire_zones(snapshot);
}

// A zone that leaves the layer is let go of only once nothing reads its sample part: a voice
// or a queued release counts its crossfading source. One that is still read waits in the
// retirement list, which every later retirement (and the layer's end, after its voices) looks
// at again. The list has a lock of its own that no block takes: the zones the caller may let go
// of now stay in `leaving`, and the caller lets go of them after its locks.
void layer_audio::retire_zones(zone_vector& leaving) {
    const auto read = [](const zone_ptr& z) { return z && z->sample().get_source().get_reference_count() != 0; };
    std::lock_guard<std::mutex> hold(retired_lock_);
    for (zone_ptr& z : retired_zones_)
        if (!read(z)) leaving.push_back(std::move(z));
    const auto gone = [](const zone_ptr& z) { return !z; };
    retired_zones_.erase(std::remove_if(retired_zones_.begin(), retired_zones_.end(), gone), retired_zones_.end());
    for (zone_ptr& z : leaving)
        if (read(z)) retired_zones_.push_back(std::move(z));
    leaving.erase(std::remove_if(leaving.begin(), leaving.end(), gone), leaving.end());
}

void layer_audio::retire_zone(zone_ptr& leaving) {
    if (!leaving || leaving->sample().get_source().get_reference_count() == 0) return;
    std::lock_guard<std::mutex> hold(retired_lock_);
    retired_zones_.push_back(std::move(leaving));
}

std::size_t layer_audio::get_retired_zone_count() const {
    std::lock_guard<std::mutex> hold(retired_lock_);
    return retired_zones_.size();
}

void layer_audio::edit_zones(const std::function<void()>& change) {
    exclusive layer(layer_lock_);
    {
        exclusive zones(zone_lock_);
        change();
    }
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
    refresh_sections_locked();
}

zone_vector layer_audio::get_zones() const {
    shared_hold zones(zone_lock_);
    return zones_;
}

void layer_audio::copy_zones_to(zone_vector& out) const {
    zone_vector copy = get_zones();
    out.swap(copy); // the old references go after the lock
}

zone_ptr layer_audio::get_zone_by_id(int32_t id) const {
    shared_hold zones(zone_lock_);
    return find_zone_by_id(zones_, id);
}

std::size_t layer_audio::get_zone_count() const {
    shared_hold zones(zone_lock_);
    return zones_.size();
}

// ---- remember list ---------------------------------------------------------------------------------

// Every start position a note of the zone can take: the layer section's start offsets, those
// of the zone's section and of the own sections of the alternates it plays through, each
// also shifted by the legato entry that applies and by the entries that name the section as
// their second pair. A reversed path reads the sample backwards from its end frame.
void layer_audio::build_remember_items(zone& z, zone_remember_list& out) const {
    if (!z.sample().has_source()) return;
    // They keep the starts read ahead for a live host's first blocks; an offline render waits
    // for its pages instead, and keeps only those its voices play.
    static const bool offline = platform::host_is_offline_render();
    if (offline) return;
    if ((get_flags() & flag_auto_ram_cleaner) != 0 && !is_in_use(z)) return;
    const keygroup* d = sections_.find_by_id(keygroup::layer_section_id);
    if (d == nullptr) return;
    const x_fade_audio_sample_source& source = z.sample().get_source();
    const float rate = float(source.get_sample_rate());
    const int64_t start = z.sample().get_start_frame();
    const int64_t end = z.sample().get_end_frame();
    const int64_t len = end - start;
    if (start < 0 || len <= 0) return; // nothing of the sample plays
    const int64_t tail = std::max<int64_t>(source.get_length() - end, 0);

    constexpr uint32_t section_reverse = 0x2;
    const bool reverse_counts = data_mode_ != 1;
    const auto reversed = [&](const keygroup& s) { return reverse_counts && s.has_flag(section_reverse); };
    const bool zone_parity = (reverse_counts && z.has_flag(zone::flag_reverse)) != reversed(*d);
    const auto clamp = [len](int64_t v) { return v < 0 ? 0 : v < len ? v : len - 1; };
    const auto item = [&](int64_t lo, int64_t hi, bool backwards) {
        const int64_t base = backwards ? tail : start;
        try {
            out.push_back(std::make_unique<zone_remember_item>(&z, uint64_t(clamp(lo) + base), uint64_t(clamp(hi) + base),
                                                               !backwards, double(remember_size_)));
        } catch (const err::exception& e) {
            // The region streams like the rest of the sample; a late page plays silence.
            err::log(std::string("layer_audio::build_remember_items() ") + e.what(), 8, err::log_file_and_console);
        }
    };
    const auto frames = [&](const values::time_frames<100>& t) { return int64_t(double(t.get_ms()) * rate / 1000.0 + 0.5); };
    const auto shifted = [&](int64_t lo, int64_t hi, bool backwards, const legato* l) {
        if (l == nullptr || l->is_bypassed()) return;
        const int64_t a = frames(l->start_offset);
        const int64_t b = a + frames(l->random_start_range);
        item(lo + std::min(a, b), hi + std::max(a, b), backwards);
    };
    // The regions of a path whose innermost section (an alternate's own or the zone's) is s.
    const auto path = [&](int64_t lo, int64_t hi, bool backwards, int32_t s) {
        item(lo, hi, backwards);
        shifted(lo, hi, backwards, legato_for_section(s));
        if (is_legato_bypassed()) return;
        for (const auto& l : legatos_)
            if (l->second_up_id == s || l->second_down_id == s) shifted(lo, hi, backwards, l.get());
    };

    const auto [dlo, dhi] = d->get_start_delay_range(rate);
    const keygroup* s = z.get_section_id() != 0 ? sections_.find_by_id(z.get_section_id()) : nullptr;
    if (s == nullptr) {
        item(dlo, dhi, zone_parity);
        shifted(dlo, dhi, zone_parity, legato_for_section(0));
        return;
    }
    const auto [slo, shi] = s->get_start_delay_range(rate);
    bool in_alternate = false;
    for (const alternate& a : alternates_) {
        if (!a.contains_section(s->get_id())) continue;
        in_alternate = true;
        const keygroup* x = sections_.find_by_id(a.own_section_id);
        if (x == nullptr) continue;
        const auto [xlo, xhi] = x->get_start_delay_range(rate);
        path(int64_t(slo) + dlo + xlo, int64_t(shi) + dhi + xhi, (zone_parity != reversed(*s)) != reversed(*x), x->get_id());
    }
    if (!in_alternate) path(int64_t(slo) + dlo, int64_t(shi) + dhi, zone_parity != reversed(*s), s->get_id());
}

// The old items, and the pages they pin, go only after the new ones have pinned theirs, so
// regions that both need stay in memory.
void layer_audio::rebuild_remember_list() {
    zone_remember_list made;
    {
        shared_hold zones(zone_lock_);
        for (const zone_ptr& z : zones_) build_remember_items(*z, made);
    }
    zone_remember_list dropped; // let go of after the lock
    exclusive zones(zone_lock_);
    dropped.splice(dropped.end(), remember_);
    remember_.splice(remember_.end(), made);
}

void layer_audio::rebuild_remember_items_for(zone& z) {
    zone_remember_list made;
    {
        shared_hold zones(zone_lock_);
        build_remember_items(z, made);
    }
    zone_remember_list dropped;
    exclusive zones(zone_lock_);
    for (auto it = remember_.begin(); it != remember_.end();) {
        const auto next = std::next(it);
        if (it->get_zone() == &z) dropped.splice(dropped.end(), remember_, it);
        it = next;
    }
    remember_.splice(remember_.end(), made);
}

void layer_audio::clear_remember_list() {
    zone_remember_list dropped;
    {
        exclusive zones(zone_lock_);
        dropped.splice(dropped.end(), remember_);
    }
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
}

std::size_t layer_audio::get_remember_count() const {
    shared_hold zones(zone_lock_);
    return remember_.size();
}

// ---- sample data -----------------------------------------------------------------------------------

void layer_audio::release_zone_samples() {
    exclusive hold(layer_lock_);
    preview_.clear(); // before the samples it may read go
    clear_remember_list();
    {
        shared_hold zones(zone_lock_);
        for (const zone_ptr& z : zones_) z->sample().release_audio();
    }
}

layer_audio::blocks_held_off::blocks_held_off(layer_audio& layer) noexcept : requested_(layer.loading_requested_) {
    requested_.fetch_add(1);
    while (layer.render_active_.load() != 0) std::this_thread::yield();
}

layer_audio::blocks_held_off::~blocks_held_off() { requested_.fetch_sub(1); }

// The samples are found with no lock held and the layer playing on: the pools read files and
// may ask the person where one went, for as long as that takes. Only taking them in holds the
// layer's blocks off, for a few swaps per zone. A failure stops the reload, never the layer.
void layer_audio::reload_zone_samples(quendel::filez::audio_load_context& loader, bool skip_cleaned) {
    zone_reload found;
    try {
        found = zones_to_reload(skip_cleaned);
        found.find(loader);
        take_reloaded(found);
    } catch (const err::exception& e) {
        err::log(std::string("layer_audio::reload_zone_samples() ") + e.what(), err::log_level_error,
                 err::log_file_and_console);
    } catch (...) {
        err::log("layer_audio::reload_zone_samples() unknown error", err::log_level_error, err::log_file_and_console);
    }
    // What the zones let go of, and sources the pools found for zones gone meanwhile, go here.
}

layer_audio::zone_reload layer_audio::zones_to_reload(bool skip_cleaned) const {
    zone_reload found;
    found.whole_samples = reads_whole_samples();
    shared_hold zones(zone_lock_);
    const bool cleaner = (get_flags() & flag_auto_ram_cleaner) != 0;
    for (const zone_ptr& z : zones_) {
        if (z->is_midi_file() || z->sample().has_source()) continue;
        if (skip_cleaned && cleaner && !is_in_use(*z)) continue;
        found.zones.emplace_back(z, zone_sample::found_audio{});
    }
    return found;
}

void layer_audio::zone_reload::find(quendel::filez::audio_load_context& loader) {
    for (auto& [z, audio] : zones) audio = z->sample().find_audio(loader, whole_samples);
}

void layer_audio::take_reloaded(zone_reload& found) {
    {
        const blocks_held_off paused(*this);
        exclusive hold(layer_lock_);
        reset_hard();
        // A zone that found its sample meanwhile (another reload) keeps it.
        for (auto& [z, audio] : found.zones)
            if (!z->sample().has_source()) z->sample().take_audio(audio);
    }
    for (auto& [z, audio] : found.zones) z->sample().finish_take();
    rebuild_remember_list();
}

void layer_audio::set_auto_ram_cleaner(bool on, quendel::filez::audio_load_context* loader) {
    if (!on) {
        clear_flags(flag_auto_ram_cleaner);
        if (loader != nullptr) reload_zone_samples(*loader, false);
        return;
    }
    set_flags(flag_auto_ram_cleaner);
    deselect_all_zones();
    release_unused_zone_samples();
}

// The render holds the layer lock for its whole block, and a hard reset leaves no voice on a
// sample: what goes here is read by nobody. The pools keep the sources until they are purged.
void layer_audio::release_unused_zone_samples() {
    exclusive hold(layer_lock_);
    rebuild_remember_list();
    reset_hard();
    preview_.clear();
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (!z->is_midi_file() && !is_in_use(*z)) z->sample().release_audio();
}

// Reading a zone's loop again may analyse its whole sample for the pitch marks (a crossfade in
// the time-stretch mode): the layer's blocks step aside meanwhile instead of waiting.
void layer_audio::update_zone_file_info(const zone* only) {
    {
        const blocks_held_off paused(*this);
        exclusive hold(layer_lock_);
        reset_hard();
        {
            shared_hold zones(zone_lock_);
            for (const zone_ptr& z : zones_)
                if (only ? z.get() == only : z->is_selected()) z->update_slice_mode();
        }
        modified_ = 1;
        refresh_sections_locked();
    }
    rebuild_remember_list();
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
}

void layer_audio::reset_auto_ram_cleaner() {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_) z->sample().reset_play_count();
}

void layer_audio::release_effect_data() {
    for (keygroup& s : sections_) s.release_effect_data();
    convolution_->release_data();
}

void layer_audio::reload_effect_data(quendel::filez::audio_load_context* loader) {
    for (keygroup& s : sections_) s.reload_effect_data(loader);
    convolution_->reload_data(loader);
}

// ---- sections and modules --------------------------------------------------------------------------

int32_t layer_audio::add_section_modifier_unlocked(int32_t section_id, std::unique_ptr<dsp_modifier> assignment) {
    if (!assignment) return 0;
    if (section_id != keygroup::layer_section_id && layer_only_source(assignment->get_source_kind())) return 0;
    keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return 0;
    modified_ = 1;
    const int32_t id = next_id();
    assignment->set_id(id);
    assignment->set_sample_rate(sample_rate_);
    s->add_modifier(std::move(assignment));
    rebuild_modulation();
    return id;
}

void layer_audio::reset_and_refresh() {
    exclusive hold(layer_lock_);
    reset_hard();
    for (keygroup& s : sections_) s.clear_effect_modulation();
    remove_orphaned_modules();
    rebuild_modulation();
}

void layer_audio::remove_orphaned_modules() {
    for (auto it = modules_.begin(); it != modules_.end();) {
        const int32_t id = it->get_module_id();
        const bool used = std::any_of(sections_.begin(), sections_.end(), [&](const keygroup& s) {
            return std::any_of(s.modifiers().begin(), s.modifiers().end(), [&](const dsp_modifier& m) {
                return m.is_module_source() && m.get_source_module_id() == id;
            });
        });
        if (used || it->has_flag(0x10)) {
            ++it;
            continue;
        }
        stop_module_tracks(*it);
        it = modules_.erase(it);
    }
}

bool layer_audio::has_free_sections() const noexcept {
    for (const keygroup& s : sections_) {
        if (s.get_owner_alternate() != 0) continue;
        const bool inside = std::any_of(alternate_sections_.begin(), alternate_sections_.end(), [&](const alternate_record& r) {
            return std::find(r.members.begin(), r.members.end(), &s) != r.members.end();
        });
        if (!inside) return true;
    }
    return false;
}

bool layer_audio::is_bus_used(int32_t bus_id) const noexcept {
    for (const keygroup& s : sections_)
        for (const section_send& send : s.sends)
            if (send.channel_id == bus_id) return true;
    return false;
}

bool layer_audio::is_output_used(int32_t output_id) const noexcept {
    return std::any_of(sections_.begin(), sections_.end(), [&](const keygroup& s) { return s.output_channel == output_id; });
}

void layer_audio::restart_alternates() {
    modified_ = 1;
    for (alternate& a : alternates_) a.reset_counter();
}

void layer_audio::mark_modules_of_section(int32_t section_id) {
    const keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return;
    for (dsp_module& m : modules_) m.set_flag(0x2, false);
    for (const dsp_modifier& a : s->modifiers()) {
        if (!a.is_module_source() || (a.get_flags() & 0x1) == 0) continue;
        if (dsp_module* m = modules_.find_by_id(a.get_source_module_id())) m->set_flag(0x2, true);
    }
}

float layer_audio::get_section_option(uint32_t flag) const noexcept { return get_selected_sections_switch(flag); }

void layer_audio::set_section_option(uint32_t flag, float value) noexcept { set_selected_sections_switch(flag, value); }

void layer_audio::reset_editing_state() {
    clear_flags(flag_editing_state);
    selected_alternate_ = alternates_.empty() ? 0 : alternates_.begin()->get_id();
    selected_legato_ = legatos_.size() == 0 ? 0 : legatos_[0].get_id();
    {
        shared_hold zones(zone_lock_);
        zones_.deselect_all();
    }
    sections_.deselect_free_sections();
    if (keygroup* layer_section = sections_.find_by_id(keygroup::layer_section_id)) {
        for (keygroup& s : sections_) s.set_flag(keygroup::flag_edit_selected, false);
        layer_section->set_flag(keygroup::flag_edit_selected, true);
    }
    keyswitches_.rebuild(sections_.begin(), sections_.end());
}

} // namespace dsp::sampler
