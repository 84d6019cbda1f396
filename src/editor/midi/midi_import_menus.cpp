#include "editor/midi/midi_import_menus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/folder_operations.h"
#include "base/platform/console.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "engine/sampler_engine.h"
#include "gui/drag_container.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_file_importer.h"
#include "modulation/midi_region.h"
#include "plugin/global_data.h"
#include "plugin/global_settings.h"

namespace VST::quendel {

namespace {

using platform::option_menu::native_view;
using platform::option_menu::node;

constexpr uint32_t midi_import_smf_tag = chunks::make_tag("MThd");

const char* midi_import_action_name(int32_t value) {
    switch (value) {
    case midi_import_menu::action_import: return "import midi file";
    case midi_import_menu::action_remove: return "remove midi file";
    case midi_import_menu::action_bypass: return "bypass midi file";
    case midi_import_menu::action_copy: return "copy";
    case midi_import_menu::action_paste: return "paste";
    case midi_import_menu::action_auto_import: return "auto import midi file(s)";
    default: return "?";
    }
}

// The clipboard file each editor (its menu owner) wrote last.
std::map<const void*, std::string>& midi_import_clipboard_files() {
    static std::map<const void*, std::string> files;
    return files;
}

// The first four bytes of a regular file, without blocking on anything else.
uint32_t midi_import_head_tag(const files::filepath& path) {
    const std::string head = read_file_head(path, 4);
    return tag_of(head);
}

// The events that repeat an earlier one (kind, start, end, channel, note and value) go. Events
// lie sorted by start, so only those of the same start are compared.
void midi_import_remove_duplicates(midi::midi_region& region) {
    const auto& events = region.get_events();
    std::vector<midi::region_event> kept;
    kept.reserve(events.size());
    for (const midi::region_event& e : events) {
        bool repeat = false;
        for (auto k = kept.rbegin(); k != kept.rend() && k->start == e.start && !repeat; ++k)
            repeat = k->kind == e.kind && k->end == e.end && k->channel == e.channel && k->data1 == e.data1 &&
                     k->data2 == e.data2;
        if (!repeat) kept.push_back(e);
    }
    if (kept.size() != events.size()) region.replace_events(std::move(kept), 1);
}

// "com.files.home/temp", made when missing.
files::filepath midi_clipboard_folder(const files::file_access& access) {
    const files::filepath home = access.get_file_reference_for_url("com.files.home");
    const files::filepath folder = home.is_valid() ? files::get_or_create_folder(home, "temp") : files::filepath();
    if (!folder.is_valid()) throw err::runtime_error("midi file menu: no clipboard folder in " + home.get_path());
    return folder;
}

oberlune::global_data* midi_import_global(sampler_engine* engine) {
    return engine ? engine->get_services().host.global_data : nullptr;
}

} // namespace

// ---- reading -------------------------------------------------------------------------------------

std::string read_bounded_file(const files::filepath& path, uint64_t limit) {
    const std::string& name = path.get_path();
    if (!path.is_valid()) throw err::runtime_error("cannot read the file! no valid path: " + name);
    // Opened without waiting: a FIFO without a writer would hold the GUI thread.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw err::runtime_error("cannot read the file! it cannot be opened: " + name);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw err::runtime_error("cannot read the file! it is no file: " + name);
    }
    if (uint64_t(info.st_size) > limit) {
        ::close(fd);
        throw err::runtime_error("cannot read the file! it is too large: " + name);
    }
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

std::string midi_import_display_name(const std::string& name) {
    std::string shown = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    if (const std::size_t dot = shown.rfind('.'); dot != std::string::npos) shown.erase(dot);
    return shown;
}

void import_midi_bytes(const std::string& bytes, midi::midi_region& region) {
    region.init(960, 0);
    midi_file_importer::import(bytes, region);
}

// ---- the menu ------------------------------------------------------------------------------------

midi_import_menu::midi_import_menu(void* owner, sampler_engine* engine_ref, automation_options_ex* automation,
                                   VST::Controls::CVSTControlListener* view_listener, bool arranger)
    : menu_ex<int>(owner), engine(engine_ref), automation_menu(automation), listener(view_listener) {
    using platform::option_menu::separator;
    add_item(nullptr, "import midi file", action_import);
    add_item(nullptr, "remove midi file", action_remove);
    add_item(nullptr, "---------", -1, separator);
    if (arranger) {
        add_item(nullptr, "auto import midi file(s)", action_auto_import);
        add_item(nullptr, "---------", -1, separator);
    }
    add_item(nullptr, "copy", action_copy);
    add_item(nullptr, "paste", action_paste);
    add_item(nullptr, "---------", -1, separator);
    add_item(nullptr, "bypass midi file", action_bypass);
}

std::string midi_import_menu::get_text() {
    if (!has_file()) return please_select_text;
    return midi_import_display_name(file_name());
}

files::filepath midi_import_menu::pasteboard_clipboard_file() const {
    const files::filepath path = pasteboard_file();
    if (!path.is_valid() || path.is_folder()) return {};
    return midi_import_head_tag(path) == clipboard_tag() ? path : files::filepath();
}

bool midi_import_menu::paste_possible() const { return pasteboard_clipboard_file().is_valid(); }

void midi_import_menu::prepare(native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    const bool with_file = has_file();
    if (node* bypass = platform::option_menu::find_item_by_int(*this, action_bypass)) {
        set_enabled(bypass, with_file);
        set_checked(bypass, with_file && is_bypassed());
    }
    if (node* paste = platform::option_menu::find_item_by_int(*this, action_paste)) set_enabled(paste, paste_possible());
}

void midi_import_menu::item_selected(native_view* view, node* item) {
    const int* value = data_of(item);
    if (value) run(*value, view);
}

void midi_import_menu::run(int32_t value, native_view* view) {
    last_file.clear();
    try {
        switch (value) {
        case action_import: import_file(view); break;
        case action_remove: remove_file(); break;
        case action_bypass: toggle_bypass(); break;
        case action_copy: copy_file(); break;
        case action_paste: {
            const files::filepath path = pasteboard_file();
            if (!path.is_valid() || path.is_folder()) break;
            last_file = path.get_path();
            const std::string bytes = read_bounded_file(path, midi_clipboard_file_limit);
            if (!bytes.empty()) paste_bytes(bytes);
            break;
        }
        case action_auto_import: auto_import_files(view); break;
        default: break;
        }
    } catch (const err::exception& e) {
        // Dropped as the user sees it; the line lets a report be traced.
        platform::console_log(std::string("midi file menu: ") + midi_import_action_name(value) + " failed (" +
                              (last_file.empty() ? std::string("no file") : last_file) + "): " + e.what());
    } catch (...) {
        platform::console_log(std::string("midi file menu: ") + midi_import_action_name(value) + " failed (" +
                              (last_file.empty() ? std::string("no file") : last_file) + ")");
    }
    if (listener) listener->message(message_changed, nullptr);
}

void midi_import_menu::reset_layers() {
    if (engine) engine->reset_all_layers();
}

files::filepath midi_import_menu::chosen_file(native_view* view) {
    oberlune::global_data* data = midi_import_global(engine);
    if (!data) return {};
    const files::filepath chosen = data->get_settings().choose_import_file("midi file", view);
    if (chosen.is_valid()) last_file = chosen.get_path();
    if (!chosen.is_valid() || !chosen.exists()) return {};
    return chosen;
}

void midi_import_menu::put_on_pasteboard(const std::string& bytes, bool even_empty) {
    if (bytes.empty() && !even_empty) return;
    oberlune::global_data* data = midi_import_global(engine);
    if (!data) throw err::runtime_error("midi file menu: no file access for the clipboard");
    const files::filepath folder = midi_clipboard_folder(data->get_file_access());
    const files::filepath file = files::create_unique_file(folder, "qwp");
    last_file = file.get_path();
    if (file.is_valid() && !bytes.empty()) {
        std::ofstream out(file.get_path(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw err::runtime_error("midi file menu: the clipboard file cannot be written: " + file.get_path());
    }
    platform::copy_file_to_pasteboard(file);
    // The editor's clipboard file before goes once the pasteboard names another.
    std::string& previous = midi_import_clipboard_files()[get_owner()];
    if (!previous.empty() && previous != file.get_path()) {
        try {
            files::remove_file(files::filepath(previous));
        } catch (...) {
            // Already gone.
        }
    }
    previous = file.get_path();
}

// ---- the arpeggiator's -----------------------------------------------------------------------------

arpeggiator_import_option_menu::arpeggiator_import_option_menu(void* owner,
                                                               dsp::sampler::arpeggiator_dsp_module* arpeggiator,
                                                               automation_options_ex* automation,
                                                               sampler_engine* engine_ref,
                                                               VST::Controls::CVSTControlListener* view_listener)
    : midi_import_menu(owner, engine_ref, automation, view_listener, false), module(arpeggiator) {}

bool arpeggiator_import_option_menu::has_file() const {
    return module && module->has_option(dsp::sampler::arpeggiator_dsp_module::option_midi_file);
}

bool arpeggiator_import_option_menu::is_bypassed() const {
    return has_file() && module->has_option(dsp::sampler::arpeggiator_dsp_module::option_bypass_midi_file);
}

std::string arpeggiator_import_option_menu::file_name() const { return module ? module->get_file_name() : std::string(); }

void arpeggiator_import_option_menu::assign_midi_file(dsp::sampler::arpeggiator_dsp_module& m,
                                                      const midi::midi_region& region, const std::string& name) {
    midi::midi_region copy(region);
    copy.name = name;
    midi_import_remove_duplicates(copy);
    // set_pattern takes the module's pattern lock and swaps the step list in under its lock.
    m.set_pattern(copy, name);
    m.set_option(dsp::sampler::arpeggiator_dsp_module::option_midi_file, true);
    m.set_changed(true);
}

void arpeggiator_import_option_menu::import_file(native_view* view) {
    if (!module) return;
    const files::filepath chosen = chosen_file(view);
    if (!chosen.is_valid()) return;
    const std::string bytes = read_bounded_file(chosen, midi_import_file_limit);
    midi::midi_region region(960, 0);
    import_midi_bytes(bytes, region);
    reset_layers();
    assign_midi_file(*module, region, chosen.get_name());
}

void arpeggiator_import_option_menu::remove_file() {
    if (!module) return;
    reset_layers();
    module->set_option(dsp::sampler::arpeggiator_dsp_module::option_midi_file, false);
    module->set_changed(true);
}

void arpeggiator_import_option_menu::toggle_bypass() {
    if (!module) return;
    using m = dsp::sampler::arpeggiator_dsp_module;
    module->set_option(m::option_bypass_midi_file, !module->has_option(m::option_bypass_midi_file));
    module->set_changed(true);
}

void arpeggiator_import_option_menu::copy_file() {
    if (!module) return;
    midi::midi_region region(960, 0);
    // Reading the pattern clears its changed mark, which the copy must not lose.
    if (module->take_pattern(region)) module->set_changed(true);
    if (region.get_events().empty()) return;
    region.name = module->get_file_name();
    std::string bytes(region.chunk_size(), '\0');
    if (!region.write_chunk(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) return;
    put_on_pasteboard(bytes, false);
}

void arpeggiator_import_option_menu::paste_bytes(const std::string& bytes) {
    if (!module) return;
    midi::midi_region region(960, 0);
    region.load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    reset_layers();
    assign_midi_file(*module, region, region.name);
}

// ---- the arranger's --------------------------------------------------------------------------------

arranger_import_option_menu::arranger_import_option_menu(void* owner, dsp::sampler::arranger_dsp_module* arranger,
                                                         automation_options_ex* automation, sampler_engine* engine_ref,
                                                         VST::Controls::CVSTControlListener* view_listener)
    : midi_import_menu(owner, engine_ref, automation, view_listener, true), module(arranger) {}

bool arranger_import_option_menu::has_file() const { return module && module->current_has_track_file(); }
bool arranger_import_option_menu::is_bypassed() const { return module && module->current_track_bypassed(); }
std::string arranger_import_option_menu::file_name() const {
    return module ? module->current_track_file_name() : std::string();
}

void arranger_import_option_menu::import_file(native_view* view) {
    if (!module) return;
    const files::filepath chosen = chosen_file(view);
    if (!chosen.is_valid()) return;
    const std::string bytes = read_bounded_file(chosen, midi_import_file_limit);
    midi::midi_region region(960, 0);
    import_midi_bytes(bytes, region);
    region.name = chosen.get_name();
    reset_layers();
    module->set_track_region(module->get_edit_bank(), module->get_edit_slot(), region);
}

void arranger_import_option_menu::auto_import_files(native_view* view) {
    oberlune::global_data* data = midi_import_global(engine);
    if (!module || !data) return;
    const std::vector<files::filepath> chosen = data->get_settings().choose_import_files("midi file", view);
    if (chosen.empty()) return;
    last_file = chosen.front().get_path();
    reset_layers();
    module->auto_import(chosen);
}

void arranger_import_option_menu::remove_file() {
    if (!module) return;
    reset_layers();
    module->remove_track_region(module->get_edit_bank(), module->get_edit_slot());
}

void arranger_import_option_menu::toggle_bypass() {
    if (module) module->toggle_current_track_bypass();
}

void arranger_import_option_menu::copy_file() {
    if (!module || module->get_edit_slot() == -1) return;
    // The bank that plays, which a keyswitch may have switched away from the edited one.
    put_on_pasteboard(module->active_track_zone_chunk(module->get_edit_slot()), true);
}

void arranger_import_option_menu::paste_bytes(const std::string& bytes) {
    if (!module || module->get_edit_slot() == -1) return;
    const std::optional<chunks::chunk> zone = preset_chunk_of(bytes);
    if (!zone || zone->get_tag() != clipboard_tag()) throw err::runtime_error("this is not a valid zone chunk!");
    reset_layers();
    module->set_track_region_from_zone(*zone, module->get_edit_bank(), module->get_edit_slot());
}

// ---- the control -----------------------------------------------------------------------------------

void midi_import_control::draw(CDrawContext* context) {
    text_colour = import && import->has_file() && import->is_bypassed() ? bypass_colour : normal_colour;
    vst_option_menu::draw(context);
}

// ---- drops -------------------------------------------------------------------------------------------

bool drop_midi_file(platform::gui::CDragContainer* drag,
                    const std::function<void(const std::string& bytes, const std::string& name)>& take) {
    if (!drag || drag->getCount() == 0) return false;
    for (int32_t i = 0; i < drag->getCount(); ++i) {
        if (drag->itemType(i) != platform::gui::CDragContainer::kFile) continue;
        const std::string text = drag->itemText(i);
        // A path that names nothing any more ends the drop: taken, nothing imported.
        struct stat info;
        if (text.empty() || ::stat(text.c_str(), &info) != 0) return true;
        try {
            const files::filepath path(text);
            if (!path.is_valid()) return true;
            // A FIFO or device has no head to read: passed over without opening it.
            if (midi_import_head_tag(path) != midi_import_smf_tag) continue;
            const std::string bytes = read_bounded_file(path, midi_import_file_limit);
            take(bytes, path.get_name());
            return true;
        } catch (const err::exception& e) {
            platform::console_log("midi file drop: " + text + " not taken: " + e.what());
        } catch (...) {
            platform::console_log("midi file drop: " + text + " not taken");
        }
    }
    return false;
}

} // namespace VST::quendel
