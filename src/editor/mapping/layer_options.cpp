#include "editor/mapping/layer_options.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/strings/conversions.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "plugin/hd_access.h"
#include "plugin/oberlune_libraries.h"
#include "vsthost/vst_library_pool.h"

namespace VST::quendel {

namespace {

using layer_menu_node = platform::option_menu::node;

constexpr const char* layer_menu_factory_url = "com.files.base/layers";
constexpr const char* layer_menu_home_root = "com.files.home";
constexpr const char* layer_menu_layers = "layers";
constexpr const char* layer_menu_favorites = "my favorites";
constexpr const char* layer_menu_programs = "midi programs";

bool layer_menu_contains_no_case(const std::string& text, const std::string& part) {
    if (part.empty()) return true;
    const auto same = [](char a, char b) { return strings::upper_ascii(a) == strings::upper_ascii(b); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

bool layer_menu_has_extension(const std::string& extension, const char* list) {
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (strings::equal_no_case(extension, rest.substr(0, colon))) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

std::string layer_menu_last_component(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// The folder a path or the link it is leads to; the empty path for anything else.
files::filepath layer_menu_folder_of(const files::filepath& path) {
    if (!path.is_valid()) return {};
    const files::filepath target = path.is_alias() ? files::resolve_file_path(path) : path;
    return target.is_folder() ? target : files::filepath();
}

layer_menu_node* layer_menu_next(layer_menu_node* n) { return dynamic_cast<layer_menu_node*>(n->next); }

} // namespace

layer_menu_sources layer_menu_sources_of(sampler_engine& engine) {
    oberlune::global_data* data = engine.get_services().host.global_data;
    if (data == nullptr) return {};
    return {&data->get_file_access(), &data->get_libraries(), &data->get_hd_access(), &data->get_vst_libraries(),
            &data->get_audio_pools(), data};
}

layer_options_ex::layer_options_ex(const layer_menu_sources& from, void* owner, sampler_engine& sampler,
                                   platform::gui::CControlListener* event_listener, std::string filter, int32_t layer)
    : menu_ex<layer_item>(owner), sources(from), filter_text(std::move(filter)), engine(sampler) {
    listener = event_listener;
    layer_id = layer;
    text_layer_id = layer;
    build();
}

layer_options_ex::layer_options_ex(void* owner, sampler_engine& sampler)
    : layer_options_ex(layer_menu_sources_of(sampler), owner, sampler, nullptr, std::string(), 0) {}

void layer_options_ex::update() {
    const dsp::sampler::layer_audio* layer = engine.get_layer(text_layer_id);
    text = layer ? layer->get_name() : std::string(no_layer_text);
}

void layer_options_ex::rebuild() {
    checked_ = nullptr;
    clear_children(items().first(), nullptr);
    build();
}

layer_options_ex::filter_library layer_options_ex::find_filter_library() const {
    filter_library found;
    const std::string filter = engine.get_library_filter();
    found.filtering = !filter.empty();
    if (!found.filtering || !sources.libraries) return found;
    if (const auto library = sources.libraries->get_library_by_guid(filter)) {
        found.found = true;
        found.location = library->location;
        found.user_folder = library->user_folder;
        found.user_url = library->get_user_folder_url();
    }
    return found;
}

void layer_options_ex::build() {
    recent_ = import_audio_ = import_midi_ = keep_layer_ = keep_custom_ = show_custom_ = nullptr;
    const filter_library filter = find_filter_library();
    const auto separator_item = [this] { add_separator(nullptr, layer_item{cmd_none, {}, 0}); };
    const auto command = [this](const char* label, int32_t id) { return add_item(nullptr, label, layer_item{id, {}, 0}); };

    command("load", cmd_load);
    separator_item();
    command("save", cmd_save);
    command("save as...", cmd_save_as);
    command("save to my favorites...", cmd_save_to_favorites);
    command("save as midi program...", cmd_save_as_program);
    separator_item();
    command("clear", cmd_clear);
    command("revert to saved", cmd_revert);
    recent_ = add_submenu(nullptr, "recent layer(s)", layer_item{cmd_recent, {}, 0});
    separator_item();

    node* favorites = add_submenu(nullptr, layer_menu_favorites, layer_item{cmd_favorites, {}, 0});
    add_special_folder(favorites, filter, "layers/my favorites");
    if (favorites->children().empty()) set_enabled(favorites, false);

    add_layer_roots(false, filter);
    add_layer_roots(true, filter);

    separator_item();
    node* instruments = add_submenu(nullptr, "VST Instruments", layer_item{cmd_instruments, {}, 0});
    add_instruments(instruments);
    separator_item();

    node* programs = add_submenu(nullptr, layer_menu_programs, layer_item{cmd_programs, {}, 0});
    add_special_folder(programs, filter, "layers/midi programs");
    if (programs->children().empty()) set_enabled(programs, false);

    separator_item();
    node* options = add_submenu(nullptr, "options", layer_item{cmd_options, {}, 0});
    const dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    const int32_t import_flags = layer && layer->is_plugin_layer() ? platform::option_menu::disabled : 0;
    import_audio_ = add_item(options, "import audio files", layer_item{cmd_import_audio, {}, 0}, import_flags);
    import_midi_ = add_item(options, "import midi files", layer_item{cmd_import_midi, {}, 0}, import_flags);
    separator_item();
    command("rebuild menu", cmd_rebuild);
    separator_item();
    keep_layer_ = command("keep layer settings", cmd_keep_layer_settings);
    keep_custom_ = command("keep custom control settings", cmd_keep_custom_settings);
    show_custom_ = command("show custom edit", cmd_show_custom_edit);

    // The lines around lists that came out empty would show as empty rows; a header file's
    // line (it has its URL) is the folder's own and stays.
    const auto own_line = [](const node* n) {
        const layer_item* d = data_of(const_cast<node*>(n));
        return d && d->id == cmd_none && d->url.empty();
    };
    platform::option_menu::drop_spare_separators(*this, items(), own_line);
    platform::option_menu::drop_spare_separators(*this, instruments->children(), own_line);
}

layer_options_ex::folder_root layer_options_ex::user_root() const {
    folder_root root;
    if (!sources.files) return root;
    root.folder = sources.hd ? sources.hd->get_settings().get_user_folder()
                             : sources.files->get_file_reference_for_url(layer_menu_home_root);
    if (root.folder.is_valid()) root.url = sources.files->get_url_for_file(root.folder);
    return root;
}

void layer_options_ex::add_special_folder(node* submenu, const filter_library& filter, const char* sub) {
    try {
        const folder_root root = filter.own_folders() ? user_root() : folder_root{filter.user_folder, filter.user_url};
        if (!root.folder.is_valid() || root.url.empty()) return;
        std::string spelled;
        const files::filepath folder = files::find_folder_ignoring_case(root.folder, sub, spelled);
        if (!folder.is_valid()) return;
        add_folder_items(submenu, folder, root.url + "/" + spelled, alias_depth, false);
    } catch (const err::exception&) {
        // A missing folder leaves the submenu empty.
    }
}

void layer_options_ex::add_layer_roots(bool user, const filter_library& filter) {
    add_separator(nullptr, layer_item{cmd_none, {}, 0});
    node* anchor = items().last();
    if (sources.files) {
        try {
            if (user) {
                // Where "save as..." puts the user's layers.
                const folder_root root = user_root();
                const files::filepath folder =
                    root.folder.is_valid() ? layer_menu_folder_of(files::filepath(root.folder, layer_menu_layers))
                                           : files::filepath();
                if (folder.is_valid())
                    add_folder_items(nullptr, folder, root.url + "/" + layer_menu_layers, alias_depth, true, anchor);
            } else {
                const files::filepath folder =
                    layer_menu_folder_of(sources.files->get_file_reference_for_url(layer_menu_factory_url));
                if (folder.is_valid()) add_folder_items(nullptr, folder, layer_menu_factory_url, alias_depth, true, anchor);
            }
        } catch (const err::exception& e) {
            if (!user) err::log(e.what(), err::log_level_debug, err::log_file_and_console);
        } catch (...) {
        }
    }
    if (!sources.libraries) return;
    // Copies: no lock of the list is held while the folders are read.
    for (const ::quendel::settings::oberlune_library& library : sources.libraries->get_libraries()) {
        if (!library.is_valid()) continue;
        if (filter.filtering && (!filter.found || library.location != filter.location)) continue;
        try {
            const files::filepath& root = user ? library.user_folder : library.folder;
            if (!root.is_valid() || !root.has_sub_folder("layers")) continue;
            const files::filepath folder = layer_menu_folder_of(files::filepath(root, "layers"));
            if (!folder.is_valid()) continue;
            const std::string url = (user ? library.get_user_folder_url() : library.url_root) + "/layers";
            add_folder_items(nullptr, folder, url, alias_depth, true, anchor);
        } catch (...) {
            // One library's folder that cannot be read leaves the others listed.
        }
    }
}

void layer_options_ex::add_folder_items(node* parent, const files::filepath& folder, const std::string& prefix,
                                        int32_t depth, bool sorted, node* sorted_after) {
    const files::directory_iterator end;
    for (files::directory_iterator entry(folder); entry != end; ++entry) {
        try {
            const std::string name = entry.current.get_name();
            if (name.empty() || name[0] == '.') continue;
            files::filepath target = entry.current;
            const bool alias = target.is_alias();
            if (alias) {
                if (depth <= 0) continue;
                target = files::resolve_file_path(target);
            }
            if (strings::equal_no_case(name, layer_menu_favorites) || strings::equal_no_case(name, layer_menu_programs))
                continue;
            std::string url = prefix + "/" + name;
            node* before = sorted ? insertion_point(parent, sorted_after, name) : nullptr;
            if (!target.is_folder()) {
                add_file(parent, before, target.is_valid() ? name : std::string(), url);
                continue;
            }
            node* sub = insert_item(parent, before, name, layer_item{0, std::move(url), 0}, platform::option_menu::submenu);
            try {
                add_folder_items(sub, target, data_of(sub)->url, alias ? depth - 1 : depth, false);
            } catch (const err::exception&) {
                // A folder that cannot be listed stays as an empty one.
            }
            if (!sub->children().empty()) continue;
            if (filter_text.empty())
                set_enabled(sub, false);
            else
                list_of(sub).remove(sub);
        } catch (...) {
            // A vanished entry or a link that leads nowhere is passed over.
        }
    }
}

void layer_options_ex::add_file(node* parent, node* before, const std::string& name, const std::string& url) {
    if (name.empty() || !layer_menu_contains_no_case(name, filter_text)) return;
    const files::file_name parts(name);
    if (parts.get_extension() == header_extension) {
        const std::string& base = parts.get_base_name();
        const std::size_t open = base.rfind('(');
        const std::size_t close = base.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open + 2) {
            insert_item(parent, before, std::string(), layer_item{cmd_none, url, 0}, platform::option_menu::separator);
            return;
        }
        std::string label(" --- ");
        label.append(base, open + 1, close - open - 1);
        label += " --- ";
        insert_item(parent, before, label, layer_item{cmd_none, url, 0}, platform::option_menu::disabled);
        return;
    }
    if (layer_menu_has_extension(parts.get_extension(), layer_extensions))
        insert_item(parent, before, parts.get_base_name(), layer_item{0, url, 0}, 0);
}

layer_options_ex::node* layer_options_ex::insertion_point(node* parent, node* sorted_after, const std::string& name) {
    node* n = sorted_after ? layer_menu_next(sorted_after) : (parent ? parent->children().first() : items().first());
    for (; n; n = layer_menu_next(n)) {
        const layer_item* d = data_of(n);
        if (d && strings::compare_no_case_lexical(layer_menu_last_component(d->url), name) >= 0) return n;
    }
    return nullptr;
}

layer_options_ex::node* layer_options_ex::insert_item(node* parent, node* before, const std::string& label,
                                                      layer_item value, int32_t flags) {
    platform::option_menu::node_list& list = parent ? parent->children() : items();
    return list.insert_before(before, std::make_unique<item_type>(label, flags, std::move(value)));
}

void layer_options_ex::add_instruments(node* parent) {
    std::vector<vst::vst_plugin_info> plugins;
    if (sources.plugins) plugins = sources.plugins->get_items();
    for (const vst::vst_plugin_info& plugin : plugins) {
        if (plugin.category != 2 || !plugin.enabled) continue;
        const std::size_t slash = plugin.path.rfind('/');
        node* at = slash == std::string::npos ? parent : find_or_add_submenu(parent, plugin.path.substr(0, slash));
        add_item(at, plugin.name, layer_item{cmd_instrument, {}, plugin.unique_id});
    }
    add_separator(parent, layer_item{cmd_none, {}, 0});
    add_item(parent, "refresh", layer_item{cmd_refresh, {}, 0});
    plugin_count = int32_t(plugins.size());
}

layer_options_ex::node* layer_options_ex::find_or_add_submenu(node* parent, const std::string& path) {
    node* at = parent;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) continue;
        node* found = at ? at->children().first() : items().first();
        // Only a submenu leads on: an instrument of the folder's name stays an item.
        while (found && !((found->get()->flags & platform::option_menu::submenu) &&
                          strings::equal_no_case(found->get()->label, part)))
            found = layer_menu_next(found);
        at = found ? found : add_submenu(at, part, layer_item{0, {}, 0});
    }
    return at;
}

void layer_options_ex::fill_recent(node* recent) {
    std::vector<std::string> paths;
    if (sources.hd) paths = sources.hd->get_recent_layers();
    set_enabled(recent, !paths.empty());
    for (const std::string& path : paths) {
        std::string url;
        try {
            if (sources.files) url = sources.files->get_url_for_file(files::filepath(path));
        } catch (const err::exception&) {
            // Gone since: an item that loads nothing.
        }
        add_item(recent, files::file_name(path).get_base_name(), layer_item{0, std::move(url), 0});
    }
}

void layer_options_ex::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    if (sources.plugins && int32_t(sources.plugins->size()) != plugin_count) rebuild();
    const dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    if (!layer) return;
    if (recent_) clear_children(recent_->children().first(), nullptr);
    // Only the last checked path carries marks besides the options: clearing it clears all.
    set_checked_path(checked_, false);
    checked_ = nullptr;
    if (const std::string& url = layer->get_file_url(); !url.empty()) {
        checked_ = platform::option_menu::find_item_if<layer_item>(
            *this, [&url](const layer_item& d) { return d.id == 0 && strings::equal_no_case(d.url, url); });
        set_checked_path(checked_, true);
    }
    const bool plugin_layer = layer->is_plugin_layer();
    set_enabled(import_audio_, !plugin_layer);
    set_enabled(import_midi_, !plugin_layer);
    if (recent_) fill_recent(recent_);
    const uint32_t options = layer->get_second_flags();
    set_checked(keep_layer_, (options & option_keep_layer_settings) != 0);
    set_checked(keep_custom_, (options & option_keep_custom_settings) != 0);
    set_checked(show_custom_, layer->shows_custom_panel());
}

} // namespace VST::quendel
