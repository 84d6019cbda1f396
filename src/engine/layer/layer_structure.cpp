// Structure edits of a layer: adding and removing sections, alternates, legato entries and
// modules, and the three built-in inserts.
// Each holds the layer lock exclusively, so a block of the layer is never rendered over a
// half-changed structure, and the automation lock inside it, so automation never drives a
// target that is going. Removals stop the layer's voices first: voices point at the sections,
// alternates and legato entries they were started through.
#include <algorithm>
#include <utility>

#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "engine/layer/layer_audio.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

using structure_hold = ordered_hold<ranked_ticket_lock, ranked_spin_lock>;
using exclusive = ranked_hold<ranked_ticket_lock>;

constexpr const char* missing_section =
    "dsp::sampler::keygroups::remove() cannot remove a section that doesn`t exist in that sections list!";

} // namespace

// ---- sections ------------------------------------------------------------------------------------

int32_t layer_audio::add_keygroup(std::unique_ptr<keygroup> section) {
    if (!section) return 0;
    section->set_id(0);
    return add_keygroup_keeping_id(std::move(section));
}

int32_t layer_audio::add_keygroup_keeping_id(std::unique_ptr<keygroup> section) {
    if (!section) return 0;
    const float rate = sample_rate_;
    section->set_sample_rate(rate); // sizes its delay line outside the lock
    section->effects().set_channel_info(output_configuration_);
    structure_hold hold(layer_lock_, automation_lock_);
    if (rate != sample_rate_) section->set_sample_rate(sample_rate_); // the host's rate moved meanwhile
    modified_ = 1;
    if (section->get_id() == 0) section->set_id(next_id());
    const int32_t id = section->get_id();
    sections_.push_back(std::move(section));
    refresh_sections_locked();
    return id;
}

void layer_audio::remove_keygroup(int32_t id) {
    keygroups removed; // destroyed after the locks
    structure_hold hold(layer_lock_, automation_lock_);
    const auto it = std::find_if(sections_.begin(), sections_.end(), [&](const keygroup& s) { return s.get_id() == id; });
    if (it == sections_.end()) throw err::runtime_error(missing_section);
    reset_hard();
    modified_ = 1;
    removed.splice(removed.end(), sections_, it);
    refresh_sections_locked();
}

void layer_audio::rename_section(int32_t id, const std::string& name) {
    keygroup* s = sections_.find_by_id(id);
    if (s == nullptr) return;
    s->set_name(name);
    modified_ = 1;
}

void layer_audio::ensure_edit_selection() {
    const bool any = std::any_of(sections_.begin(), sections_.end(),
                                 [](const keygroup& s) { return s.has_flag(keygroup::flag_edit_selected); });
    if (any) return;
    if (keygroup* d = sections_.find_by_id(keygroup::layer_section_id)) d->set_flag(keygroup::flag_edit_selected, true);
}

// ---- alternates ------------------------------------------------------------------------------------

int32_t layer_audio::add_alternate(const alternate& a) {
    auto copy = std::make_unique<alternate>(a);
    const float rate = sample_rate_;
    copy->set_sample_rate(rate);
    exclusive hold(layer_lock_);
    if (rate != sample_rate_) copy->set_sample_rate(sample_rate_);
    modified_ = 1;
    const int32_t id = next_id();
    copy->set_id(id);
    alternates_.push_back(std::move(copy));
    refresh_sections_locked();
    return id;
}

void layer_audio::remove_alternate(int32_t id) {
    {
        structure_hold hold(layer_lock_, automation_lock_);
        const auto it =
            std::find_if(alternates_.begin(), alternates_.end(), [&](const alternate& a) { return a.get_id() == id; });
        if (it == alternates_.end()) throw err::runtime_error(missing_section);
        reset_hard();
        alternates_.erase(it);
        finish_alternate_removal();
    }
    rebuild_remember_list();
}

void layer_audio::remove_all_alternates() {
    {
        structure_hold hold(layer_lock_, automation_lock_);
        reset_hard();
        alternates_.clear();
        finish_alternate_removal();
    }
    rebuild_remember_list();
}

// The routing rebuild prunes the sections whose alternate is gone.
void layer_audio::finish_alternate_removal() {
    modified_ = 1;
    refresh_sections_locked();
    ensure_edit_selection();
    drop_dangling_automation_locked();
}

alternate* layer_audio::find_alternate(int32_t id) const noexcept {
    for (const alternate& a : alternates_)
        if (a.get_id() == id) return const_cast<alternate*>(&a);
    return nullptr;
}

void layer_audio::rename_alternate(int32_t id, const std::string& name) {
    alternate* a = find_alternate(id);
    if (a == nullptr) return;
    a->set_name(name);
    modified_ = 1;
}

// ---- legato entries ----------------------------------------------------------------------------------

int32_t layer_audio::add_legato(const legato& l) {
    auto copy = std::make_unique<legato>(l);
    const float rate = sample_rate_;
    copy->set_sample_rate(rate);
    int32_t id = 0;
    {
        exclusive hold(layer_lock_);
        if (rate != sample_rate_) copy->set_sample_rate(sample_rate_);
        modified_ = 1;
        id = next_id();
        copy->set_id(id);
        legatos_.add(std::move(copy));
        rebuild_structure();
    }
    rebuild_remember_list();
    return id;
}

void layer_audio::remove_legato(int32_t id) {
    std::unique_ptr<legato> removed; // freed after the locks
    {
        structure_hold hold(layer_lock_, automation_lock_);
        if (legatos_.find(id) == nullptr) return;
        reset_hard();
        modified_ = 1;
        removed = legatos_.take(id);
        rebuild_structure();
        drop_dangling_automation_locked();
    }
    rebuild_remember_list();
}

void layer_audio::remove_all_legatos() {
    std::vector<std::unique_ptr<legato>> removed;
    {
        structure_hold hold(layer_lock_, automation_lock_);
        reset_hard();
        modified_ = 1;
        removed = legatos_.take_all();
        rebuild_structure();
        drop_dangling_automation_locked();
    }
    rebuild_remember_list();
}

void layer_audio::rename_legato_entry(int32_t id, const std::string& name) {
    legato* l = legatos_.find(id);
    if (l == nullptr) return;
    l->set_name(name);
    modified_ = 1;
}

// ---- empty sections ------------------------------------------------------------------------------------

// Only ordinary sections go: the layer section and the alternates' own sections stay even when
// no zone refers to them. Automation of the sections that went no longer answers and goes too.
void layer_audio::delete_empty_sections(const void* parent_window) {
    if (sections_.empty()) return;
    if (!platform::message_box_yes_no("Are you sure to delete all empty Sections?", platform::alert_title, parent_window))
        return;
    keygroups removed; // destroyed after the locks
    {
        structure_hold hold(layer_lock_, automation_lock_);
        for (auto it = sections_.begin(); it != sections_.end();) {
            const auto next = std::next(it);
            if (it->get_owner_alternate() == 0) {
                bool used = false;
                {
                    shared_hold zones(zone_lock_);
                    const int32_t id = it->get_id();
                    used = std::any_of(zones_.begin(), zones_.end(), [&](const zone_ptr& z) { return z->get_section_id() == id; });
                }
                if (!used) removed.splice(removed.end(), sections_, it);
            }
            it = next;
        }
        if (!removed.empty()) {
            reset_hard(); // voices point at the sections they were started through
            modified_ = 1;
        }
        ensure_edit_selection();
        refresh_sections_locked();
        drop_dangling_automation_locked();
    }
    rebuild_remember_list();
}

// ---- modules ---------------------------------------------------------------------------------------------

void layer_audio::list_modules_used_by_section(int32_t section_id, std::vector<int32_t>& ids) const {
    const keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return;
    for (const dsp_module& m : modules_) {
        const int32_t id = m.get_module_id();
        const bool used = std::any_of(s->modifiers().begin(), s->modifiers().end(), [&](const dsp_modifier& a) {
            return a.is_module_source() && a.get_source_module_id() == id;
        });
        if (used) ids.push_back(id);
    }
}

int32_t layer_audio::add_module(dsp_module_list& from, dsp_module_list::iterator position) {
    exclusive hold(layer_lock_);
    return adopt_module(from, position);
}

int32_t layer_audio::adopt_module(dsp_module_list& from, dsp_module_list::iterator position) {
    if (position == from.end()) return 0;
    modified_ = 1;
    const int32_t id = next_id();
    position->set_module_id(id);
    modules_.splice(modules_.end(), from, position);
    modules_.back().set_sample_rate(sample_rate_);
    return id;
}

int32_t layer_audio::add_dsp_module(std::unique_ptr<dsp_module> module) {
    if (!module) return 0;
    exclusive hold(layer_lock_);
    modified_ = 1;
    const int32_t id = next_id();
    module->set_module_id(id);
    modules_.add(std::move(module)).set_sample_rate(sample_rate_);
    return id;
}

namespace {

layer_audio::module_move move_module_next_to(dsp_module_list& modules, int32_t module_id, int32_t other_id,
                                             bool after) {
    layer_audio::module_move outcome;
    outcome.count_before = outcome.count_after = modules.get_structure_count();
    if (module_id == other_id) return outcome;
    const auto moving = modules.find_position(module_id);
    auto target = modules.find_position(other_id);
    if (moving == modules.end() || target == modules.end()) return outcome;
    outcome.moved = true;
    if (after) ++target;
    // Already in place: the order and the pointers into it stay.
    auto following = moving;
    ++following;
    if (target == moving || target == following) return outcome;
    modules.splice(target, modules, moving);
    outcome.count_after = modules.get_structure_count();
    return outcome;
}

layer_audio::module_move move_modifier_next_to(dsp_modifier_list& list, int32_t id, int32_t other_id, bool after) {
    layer_audio::module_move outcome;
    outcome.count_before = outcome.count_after = list.get_structure_count();
    if (id == other_id) return outcome;
    const auto moving = list.find_position(id);
    auto target = list.find_position(other_id);
    if (moving == list.end() || target == list.end()) return outcome;
    outcome.moved = true;
    if (after) ++target;
    list.move_before(target, moving);
    outcome.count_after = list.get_structure_count();
    return outcome;
}

} // namespace

layer_audio::module_move layer_audio::move_section_modifier_before(int32_t section_id, int32_t assignment_id,
                                                                   int32_t before_id) {
    exclusive hold(layer_lock_);
    keygroup* section = sections_.find_by_id(section_id);
    if (!section) return {};
    const module_move outcome = move_modifier_next_to(section->modifiers(), assignment_id, before_id, false);
    if (outcome.count_after != outcome.count_before) modified_ = 1;
    return outcome;
}

layer_audio::module_move layer_audio::move_section_modifier_after(int32_t section_id, int32_t assignment_id,
                                                                  int32_t after_id) {
    exclusive hold(layer_lock_);
    keygroup* section = sections_.find_by_id(section_id);
    if (!section) return {};
    const module_move outcome = move_modifier_next_to(section->modifiers(), assignment_id, after_id, true);
    if (outcome.count_after != outcome.count_before) modified_ = 1;
    return outcome;
}

layer_audio::module_move layer_audio::move_module_before(int32_t module_id, int32_t before_id) {
    exclusive hold(layer_lock_);
    const module_move outcome = move_module_next_to(modules_, module_id, before_id, false);
    if (outcome.count_after != outcome.count_before) modified_ = 1;
    return outcome;
}

layer_audio::module_move layer_audio::move_module_after(int32_t module_id, int32_t after_id) {
    exclusive hold(layer_lock_);
    const module_move outcome = move_module_next_to(modules_, module_id, after_id, true);
    if (outcome.count_after != outcome.count_before) modified_ = 1;
    return outcome;
}

std::string layer_audio::get_midi_module_info(const std::string& path) const {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.size() < 2 || parts[0] != "midi module") return {};
    for (const dsp_module& m : modules_) {
        if (m.get_display_name() != parts[1]) continue;
        std::string rest;
        for (std::size_t i = 2; i < parts.size(); ++i) rest += (i > 2 ? "/" : "") + parts[i];
        return m.get_info_text(rest);
    }
    return {};
}

// ---- built-in inserts ---------------------------------------------------------------------------------------

void layer_audio::set_filter_module(const filter2_dsp_fx_module& module) {
    if (&module == filter_.get()) return;
    *filter_ = module;
    filter_->set_channel_info(output_configuration_);
    filter_->set_sample_rate(sample_rate_);
}

// The assignment prepares the impulse at the module's rate and layout: only a layer whose own
// differ prepares again.
void layer_audio::set_pleatra_module(const pleatra_pro_dsp_fx_module& module) {
    if (&module == convolution_.get()) return;
    *convolution_ = module;
    if (!(convolution_->get_channel_info() == output_configuration_)) convolution_->set_channel_info(output_configuration_);
    convolution_->set_sample_rate(sample_rate_);
}

bool layer_audio::is_plugin_layer() const noexcept { return plugin_slot_ && plugin_slot_->holds_instrument(); }

void layer_audio::set_vst_fx(const vst_dsp_fx_module& module) {
    if (&module == plugin_slot_.get()) return;
    *plugin_slot_ = module;
    plugin_slot_->set_channel_info(output_configuration_);
    plugin_slot_->set_sample_rate(sample_rate_);
}

void layer_audio::set_output_configuration(const audio_channel_info& configuration) {
    if (configuration == output_configuration_) return;
    output_configuration_ = configuration;
    fit_channel_layout();
    set_modified(true);
}

void layer_audio::fit_channel_layout() {
    filter_->set_channel_info(output_configuration_);
    // The reverb prepares its impulse again on every change: only a differing layout is given.
    if (!(convolution_->get_channel_info() == output_configuration_)) convolution_->set_channel_info(output_configuration_);
    plugin_slot_->set_channel_info(output_configuration_);
    for (keygroup& section : sections_) section.effects().set_channel_info(output_configuration_);
}

} // namespace dsp::sampler
