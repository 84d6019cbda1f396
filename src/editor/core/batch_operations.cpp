// The batch tool's two rows (reset and run) and the rewrite of the files behind them.
#include "editor/core/batch_operations.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/main_view.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/browser_batch_option_menu.h"
#include "voice/keygroup.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "plugin/layer_patch.h"
#include "plugin/layer_set_patch.h"
#include "plugin/patch_files.h"
#include "plugin/project_patch.h"

namespace VST::quendel::batch {

namespace {

using batch_menu = VST::quendel::browser_batch_option_menu;

constexpr int32_t batch_event_save_panel = 0x10052;
// The serialised object is built in one string with this much room up front.
constexpr std::size_t batch_reserve = 1000000;

// New patches take the settings' author into the texts the author operations replace.
static_assert(field_author_name == int32_t(patch_info::author_name));
static_assert(field_author_weblink == int32_t(patch_info::author_weblink));

constexpr operation_spec batch_operations[] = {
    {batch_menu::add_attributes, field_attributes, true},
    {batch_menu::add_categories, field_categories, true},
    {batch_menu::add_keywords, field_keywords, true},
    {batch_menu::add_styles, field_styles, true},
    {batch_menu::add_instruments, field_instruments, true},
    {batch_menu::replace_attributes, field_attributes, false},
    {batch_menu::replace_author_name, field_author_name, false},
    {batch_menu::replace_author_notes, field_author_notes, false},
    {batch_menu::replace_author_weblink, field_author_weblink, false},
    {batch_menu::replace_categories, field_categories, false},
    {batch_menu::replace_keywords, field_keywords, false},
    {batch_menu::replace_styles, field_styles, false},
    {batch_menu::replace_instruments, field_instruments, false},
    {batch_menu::replace_product_config, field_product_config, false},
    {batch_menu::replace_user_notes, field_user_notes, false},
};

void batch_log(const std::string& path, const std::string& what) {
    err::log("browser batch: \"" + path + "\" " + what, err::log_level_error, err::log_file_and_console);
}

// A file without any write permission is the user's way of keeping it: never replaced (the
// rename would replace it whoever runs the program).
void batch_check_writable(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        throw files::error::cannot_open_file("browser batch: the file is gone!", path);
    if ((info.st_mode & 0222) == 0) throw files::error::cannot_open_file("browser batch: the file is read-only!", path);
}

void batch_change(patch_info& info, const operation_spec& op, const std::string& text) {
    info.set(std::size_t(op.field), apply_text(info.get(std::size_t(op.field)), text, op.adds));
}

// One file: read, changed and serialised aside; true when the bytes are to be written.
struct batch_file_work {
    CVSTEffectEditor& editor;
    int32_t type;
    int32_t operation;
    const std::string& text;
    std::string out;

    bool prepare(const std::string& path, ::quendel::filez::audio_load_context& context) {
        const std::string bytes = patch_files::read_patch_file(files::filepath(path));
        sampler_engine& engine = editor.engine;
        const bool relocating = operation == batch_menu::update_audio_file_urls;
        const bool skip_missing = !relocating;
        const operation_spec* op = find_operation(operation);
        const dsp::sampler::multi_host_objects& host = engine.get_services().host;
        out.clear();
        out.reserve(batch_reserve);
        switch (type) {
        case 0:
        case 3: {
            const bool section_file = type == 3;
            layer_patch_reader reader(bytes, host,
                                      section_file ? layer_patch_reader::section_file_chunk
                                                   : layer_patch_reader::layer_chunk,
                                      skip_missing, &context);
            std::unique_ptr<dsp::sampler::layer_audio> layer = reader.release_layer();
            if (!layer) throw err::runtime_error(reader.get_error());
            if (!ready(context, relocating)) return false;
            if (section_file) {
                // A section file holds no descriptive texts: only the references change.
                if (!relocating) return false;
                for (dsp::sampler::keygroup& s : layer->get_sections())
                    if (!s.is_layer_section() && s.get_owner_alternate() == 0)
                        s.set_flag(dsp::sampler::keygroup::flag_shown, true);
                send_save();
                patch_files::create_section_file_chunk_mapping_selected(out, *layer);
                return true;
            }
            if (op) batch_change(layer->get_info(), *op, text);
            send_save();
            patch_files::create_layer_chunk(out, *layer);
            return true;
        }
        case 1: {
            layer_set_patch_reader reader(bytes, host, skip_missing, &context);
            std::unique_ptr<dsp::sampler::multi> set = reader.release_multi();
            if (!set) throw err::runtime_error(reader.get_error());
            if (!ready(context, relocating)) return false;
            if (op) batch_change(set->get_info(), *op, text);
            send_save();
            patch_files::create_layer_set_chunk(out, *set);
            return true;
        }
        case 2: {
            project_patch_reader reader(bytes, engine.get_settings(), host, skip_missing, &context);
            std::unique_ptr<project> read = reader.release_project();
            if (!read) throw err::runtime_error(reader.get_error());
            if (!ready(context, relocating)) return false;
            if (op) batch_change(read->get_info(), *op, text);
            send_save();
            patch_files::create_project_chunk(out, *read);
            return true;
        }
        default: return false;
        }
    }

    // Whether the object read is to be written: not after an aborted search, and for the
    // references only when one of them moved.
    bool ready(const ::quendel::filez::audio_load_context& context, bool relocating) const {
        if (context.aborted) return false;
        return !relocating || context.url_changed;
    }

    void send_save() { editor.message(batch_event_save_panel, nullptr); }
};

} // namespace

const operation_spec* find_operation(int32_t number) {
    for (const operation_spec& op : batch_operations)
        if (op.number == number) return &op;
    return nullptr;
}

std::string apply_text(const std::string& field, const std::string& text, bool adds) {
    if (!adds) return text;
    return field.empty() ? text : field + ";" + text;
}

batch_result rewrite_files(CVSTEffectEditor& editor, int32_t browser_type, const std::vector<files::filepath>& files,
                           int32_t operation, const std::string& text) {
    batch_result result;
    if (browser_type < 0 || browser_type > 3) return result;
    const bool relocating = operation == batch_menu::update_audio_file_urls;
    if (!relocating && !find_operation(operation)) return result;
    oberlune::global_data* global = editor.engine.get_services().host.global_data;
    batch_file_work work{editor, browser_type, operation, text, {}};
    for (const files::filepath& file : files) {
        const std::string path = file.get_path();
        if (path.empty()) continue;
        bool purge = true;
        try {
            // Only the search for the references may ask the user where a sample went.
            ::quendel::filez::audio_load_context context(editor.audio_pools, relocating, editor.getFrame(), global);
            if (work.prepare(path, context)) {
                batch_check_writable(path);
                patch_files::write_patch_file(path, work.out);
                ++result.written;
            } else {
                ++result.unchanged;
                if (context.aborted) batch_log(path, "not written: the sample search was stopped");
                // Nothing moved: the file stays untouched and nothing was kept to purge.
                else if (relocating) purge = false;
            }
        } catch (const err::exception& e) {
            ++result.failed;
            batch_log(path, std::string("skipped: ") + e.what());
        } catch (const std::exception& e) {
            ++result.failed;
            batch_log(path, std::string("skipped: ") + e.what());
        }
        if (purge) editor.audio_pools.purge_unused();
    }
    return result;
}

} // namespace VST::quendel::batch

namespace VST::quendel::dispatch {

namespace {

constexpr int32_t batch_tag_menu = -603;
constexpr int32_t batch_tag_text = -604;

VST::quendel::browser_batch_option_menu* batch_menu_of(CVSTEffectEditor& editor) {
    return update::menu_binding<VST::quendel::browser_batch_option_menu>(editor, batch_tag_menu);
}

// The selected files of the shown browser, a selected folder standing for every file inside.
// Past the walk's bound, says so and rewrites what was found.
std::vector<files::filepath> batch_selected_files(::quendel::global_obl_browser_info& info, int32_t type,
                                                  const void* frame) {
    std::vector<files::filepath> chosen;
    bool complete = true;
    switch (type) {
    case ::quendel::global_obl_browser_info::type_layers: complete = info.layers.get_selected_files(chosen); break;
    case ::quendel::global_obl_browser_info::type_layer_sets: complete = info.layer_sets.get_selected_files(chosen); break;
    case ::quendel::global_obl_browser_info::type_projects: complete = info.projects.get_selected_files(chosen); break;
    case ::quendel::global_obl_browser_info::type_sections: complete = info.sections.get_selected_files(chosen); break;
    default: break;
    }
    ::quendel::tell_if_stopped_short(complete, frame);
    return chosen;
}

void batch_refresh(::quendel::global_obl_browser_info& info, int32_t type) {
    switch (type) {
    case ::quendel::global_obl_browser_info::type_layers: info.layers.update_visible_tree(info.layers.current_path); break;
    case ::quendel::global_obl_browser_info::type_layer_sets:
        info.layer_sets.update_visible_tree(info.layer_sets.current_path);
        break;
    case ::quendel::global_obl_browser_info::type_projects:
        info.projects.update_visible_tree(info.projects.current_path);
        break;
    case ::quendel::global_obl_browser_info::type_sections:
        info.sections.update_visible_tree(info.sections.current_path);
        break;
    default: break;
    }
}

} // namespace

void reset_batch(dispatch_call& call) {
    if (!call.pressed()) return;
    set_text(call.editor, batch_tag_text, std::string());
    if (auto* menu = batch_menu_of(call.editor)) menu->current_operation = 0;
    redraw(call.editor, batch_tag_menu);
}

void run_batch(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    const platform::gui::CControl* field = control_of(e, batch_tag_text);
    const std::string text = field ? text_of(*field) : std::string();
    if (!call.pressed()) return;
    auto* menu = batch_menu_of(e);
    const int32_t operation = menu ? menu->current_operation : 0;
    // "add styles" and the references run without a text; the rest need one.
    const bool textless = operation == VST::quendel::browser_batch_option_menu::add_styles ||
                          operation == VST::quendel::browser_batch_option_menu::update_audio_file_urls;
    if (operation == 0 || (text.empty() && !textless)) return;
    if (!e.global_browser_info) return;
    ::quendel::global_obl_browser_info& info = *e.global_browser_info;
    const int32_t type = info.browser_type;
    // Outside the six kinds the information's own error reaches the dispatcher's alert.
    if (type < 0 || type >= ::quendel::global_obl_browser_info::type_count) info.get_cur_file_path_name();
    if (type > ::quendel::global_obl_browser_info::type_sections) return;
    const std::vector<files::filepath> chosen = batch_selected_files(info, type, e.getFrame());
    if (chosen.empty()) return;
    batch::rewrite_files(e, type, chosen, operation, text);
    batch_refresh(info, type);
    e.update_mapping_browser_controls();
    if (e.main_view) e.main_view->invalid();
}

} // namespace VST::quendel::dispatch
