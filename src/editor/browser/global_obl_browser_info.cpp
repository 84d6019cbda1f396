#include "editor/browser/global_obl_browser_info.h"

#include "base/err/exception.h"

namespace quendel {

browser_construction_hook* global_obl_browser_info::construction_hook = nullptr;

global_obl_browser_info::global_obl_browser_info(const browser_roots& roots, files::file_access& access,
                                                 settings::oberlune_libraries& libraries, sampler_engine& engine)
    : audio(roots.audio_files, access, libraries, engine),
      audio_made(type_audio_files, construction_hook),
      layers(roots.layers, access, libraries, engine),
      layers_made(type_layers, construction_hook),
      layer_sets(roots.layer_sets, access, libraries, engine),
      layer_sets_made(type_layer_sets, construction_hook),
      projects(roots.projects, access, libraries, engine),
      projects_made(type_projects, construction_hook),
      sections(roots.sections, access, libraries, engine),
      sections_made(type_sections, construction_hook),
      midi_files(roots.midi_files, access, libraries, engine),
      midi_files_made(type_midi_files, construction_hook) {
    err::log("global_obl_browser_info initialized.", err::log_level_debug, err::log_file_and_console);
}

// The members go in reverse order, each joining its worker.
global_obl_browser_info::~global_obl_browser_info() = default;

void global_obl_browser_info::abort_all_scans() {
    audio.abort_scan();
    layers.abort_scan();
    layer_sets.abort_scan();
    projects.abort_scan();
    sections.abort_scan();
    midi_files.abort_scan();
}

template <class F>
bool global_obl_browser_info::with_current(F&& f) const {
    // Const and non-const callers share this walk; the informations are members of this.
    auto& self = const_cast<global_obl_browser_info&>(*this);
    switch (browser_type) {
    case type_layers: f(self.layers); return true;
    case type_layer_sets: f(self.layer_sets); return true;
    case type_projects: f(self.projects); return true;
    case type_sections: f(self.sections); return true;
    case type_audio_files: f(self.audio); return true;
    case type_midi_files: f(self.midi_files); return true;
    default: return false;
    }
}

recent_information_list<std::string>* global_obl_browser_info::current_recent_list() const {
    // The lists keep the order audio, layers, layer sets, projects, sections, MIDI files.
    switch (browser_type) {
    case type_audio_files: return &recent_[0];
    case type_layers: return &recent_[1];
    case type_layer_sets: return &recent_[2];
    case type_projects: return &recent_[3];
    case type_sections: return &recent_[4];
    case type_midi_files: return &recent_[5];
    default: return nullptr;
    }
}

// ---- search ------------------------------------------------------------------------------------

const std::string& global_obl_browser_info::get_search_string() const {
    const std::string* found = nullptr;
    with_current([&](auto& info) { found = &info.search_string; });
    if (!found) throw err::runtime_error("global_obl_browser_info::get_search_string() failed!");
    return *found;
}

int32_t global_obl_browser_info::get_search_type_filter() const {
    int32_t type = -1;
    if (!with_current([&](auto& info) { type = info.search_type_filter; }))
        throw err::runtime_error("global_obl_browser_info.get_search_type_filter() browser type not valid!");
    return type;
}

VST::Controls::browser_display_config& global_obl_browser_info::get_browser_display_config() {
    VST::Controls::browser_display_config* found = nullptr;
    with_current([&](auto& info) { found = &info.display_config; });
    if (!found) throw err::runtime_error("global_obl_browser_info.get_browser_display_config() browser type not valid!");
    return *found;
}

const std::string& global_obl_browser_info::get_cur_file_path_name() const {
    const std::string* found = nullptr;
    with_current([&](auto& info) { found = &info.headline_path; });
    if (!found) throw err::runtime_error("global_obl_browser_info.get_cur_file_path_name() browser type not valid!");
    return *found;
}

void global_obl_browser_info::set_search_string(const std::string& text) {
    with_current([&](auto& info) { info.set_search_string(text); });
}

void global_obl_browser_info::commit_search_string(const std::string& text) {
    set_search_string(text);
    add_recent_search(text);
}

void global_obl_browser_info::set_search_type_filter(int32_t type) {
    with_current([&](auto& info) { info.set_search_type_filter(type); });
}

void global_obl_browser_info::reset_search() {
    with_current([](auto& info) { info.reset_search(); });
}

void global_obl_browser_info::clear_search() {
    with_current([](auto& info) { info.clear_search(); });
}

void global_obl_browser_info::add_recent_search(const std::string& text) {
    if (text.empty()) return;
    if (auto* list = current_recent_list()) list->add(text);
}

std::vector<std::string> global_obl_browser_info::get_recent_searches() const {
    const auto* list = current_recent_list();
    return list ? list->get_items() : std::vector<std::string>();
}

void global_obl_browser_info::clear_recent_searches() {
    if (auto* list = current_recent_list()) list->clear();
}

// ---- navigation --------------------------------------------------------------------------------

void global_obl_browser_info::go_home() {
    with_current([](auto& info) { info.reset_search(); });
}

void global_obl_browser_info::refresh() {
    with_current([](auto& info) { info.refresh(); });
}

void global_obl_browser_info::go_back() {
    with_current([](auto& info) { info.go_back(); });
}

void global_obl_browser_info::go_forward() {
    with_current([](auto& info) { info.go_forward(); });
}

bool global_obl_browser_info::can_go_back() const {
    bool answer = false;
    with_current([&](auto& info) { answer = info.can_go_back(); });
    return answer;
}

bool global_obl_browser_info::can_go_forward() const {
    bool answer = false;
    with_current([&](auto& info) { answer = info.can_go_forward(); });
    return answer;
}

bool global_obl_browser_info::is_scanning() const {
    bool answer = false;
    with_current([&](auto& info) { answer = info.is_scanning(); });
    return answer;
}

// ---- filters and settings ----------------------------------------------------------------------

int32_t global_obl_browser_info::get_date_filter() const {
    int32_t days = 0;
    with_current([&](auto& info) { days = info.date_filter; });
    return days;
}

void global_obl_browser_info::set_date_filter(int32_t days) {
    with_current([&](auto& info) { info.set_date_filter(days); });
}

bool global_obl_browser_info::get_show_details() const {
    bool on = false;
    with_current([&](auto& info) { on = info.show_details; });
    return on;
}

void global_obl_browser_info::set_show_details(bool on) {
    with_current([&](auto& info) { info.show_details = on; });
}

namespace {

// Stores a changed filter of the audio browser and rebuilds its visible list.
void global_browser_set_audio_filter(audio_browser_info& audio, int32_t audio_browser_info::*filter, int32_t value) {
    if (audio.*filter == value) return;
    audio.*filter = value;
    audio.rebuild_visible_list();
}

} // namespace

int32_t global_obl_browser_info::get_samplerate_filter() const {
    return has_audio_filters() ? audio.sample_rate_filter : 0;
}
void global_obl_browser_info::set_samplerate_filter(int32_t hz) {
    if (has_audio_filters()) global_browser_set_audio_filter(audio, &audio_browser_info::sample_rate_filter, hz);
}
int32_t global_obl_browser_info::get_bits_filter() const { return has_audio_filters() ? audio.bit_depth_filter : 0; }
void global_obl_browser_info::set_bits_filter(int32_t bits) {
    if (has_audio_filters()) global_browser_set_audio_filter(audio, &audio_browser_info::bit_depth_filter, bits);
}
int32_t global_obl_browser_info::get_channels_filter() const { return has_audio_filters() ? audio.channel_filter : 0; }
void global_obl_browser_info::set_channels_filter(int32_t channels) {
    if (has_audio_filters()) global_browser_set_audio_filter(audio, &audio_browser_info::channel_filter, channels);
}
int32_t global_obl_browser_info::get_file_type_filter() const {
    return has_audio_filters() ? audio.file_type_filter : 0;
}
void global_obl_browser_info::set_file_type_filter(int32_t type) {
    if (has_audio_filters()) global_browser_set_audio_filter(audio, &audio_browser_info::file_type_filter, type);
}

int32_t global_obl_browser_info::get_auto_preview() const {
    if (has_audio_filters()) return audio.auto_preview ? 1 : 0;
    if (is_midi_browser()) return midi_files.auto_preview ? 1 : 0;
    return 0;
}
void global_obl_browser_info::set_auto_preview(bool on) {
    if (has_audio_filters()) audio.auto_preview = on;
    if (is_midi_browser()) midi_files.auto_preview = on;
}

int32_t global_obl_browser_info::get_preview_at_file_tempo() const {
    return is_midi_browser() && midi_files.preview_at_file_tempo ? 1 : 0;
}
void global_obl_browser_info::set_preview_at_file_tempo(bool on) {
    if (is_midi_browser()) midi_files.preview_at_file_tempo = on;
}

int32_t global_obl_browser_info::get_import_layout() const {
    if (has_audio_filters()) return audio.import_layout;
    if (is_midi_browser()) return midi_files.import_layout;
    return 0;
}
void global_obl_browser_info::set_import_layout(int32_t layout) {
    if (has_audio_filters()) audio.import_layout = layout;
    if (is_midi_browser()) midi_files.import_layout = layout;
}

int32_t global_obl_browser_info::get_browser_key() const {
    if (has_audio_filters()) return audio.import_key;
    if (is_midi_browser()) return midi_files.import_key;
    return 0;
}
void global_obl_browser_info::set_browser_key(int32_t key) {
    if (has_audio_filters()) audio.import_key = key;
    if (is_midi_browser()) midi_files.import_key = key;
}

} // namespace quendel
