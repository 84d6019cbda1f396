// The layer picture menu: its tree from the setup file, the check mark and the stepping.
#include "editor/mapping/layer_image_menu.h"

#include <memory>
#include <vector>

#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/files/hdd_file.h"
#include "base/platform/folders.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;

constexpr int64_t picture_setup_window = (int64_t(1) << 31) - 1;

void picture_menu_log(const std::string& text) {
    std::string line("layer picture menu: ");
    line += text;
    err::log(line, err::log_level_error, err::log_file_and_console);
}

bool picture_item(node* n) {
    const int32_t flags = n->get()->flags;
    return (flags & (platform::option_menu::submenu | platform::option_menu::separator)) == 0;
}

// The picture items, depth first in tree order.
void picture_items(node* first, std::vector<node*>& out) {
    for (node* n = first; n; n = dynamic_cast<node*>(n->next)) {
        if (n->get()->flags & platform::option_menu::submenu)
            picture_items(n->children().first(), out);
        else if (picture_item(n))
            out.push_back(n);
    }
}

} // namespace

layer_image_menu::layer_image_menu(sampler_engine& engine_in, void* owner) : menu_ex<int>(owner), engine(engine_in) {
    try {
        const files::file_ptr setup(new files::resource_file(platform::bundle_identifier, setup_file_name));
        build_items(setup.get());
    } catch (const err::exception& e) {
        build_items(nullptr);
        picture_menu_log(e.what());
    } catch (...) {
        build_items(nullptr);
        std::string line("\"");
        line += setup_file_name;
        line += "\" could not be read";
        picture_menu_log(line);
    }
}

layer_image_menu::layer_image_menu(sampler_engine& engine_in, files::file& setup, void* owner)
    : menu_ex<int>(owner), engine(engine_in) {
    try {
        build_items(&setup);
    } catch (const err::exception& e) {
        build_items(nullptr);
        picture_menu_log(e.what());
    }
}

void layer_image_menu::build_items(files::file* setup) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, no_picture_label, no_picture);
    append(nullptr, std::make_unique<item_type>(separator_label, platform::option_menu::separator, separator_value));
    if (!setup) return;
    // The whole text is read before any item is made: a damaged file adds nothing.
    files::file_ptr underlying(setup->clone());
    underlying->seek(0, files::seek_from_start);
    files::file_ptr view(new cryption::files::crypted_file<cryption::easy_crypt>(underlying, 0, picture_setup_window,
                                                                                 cryption::resource_file_key()));
    const i_config_file config(*view);
    for (const i_config_file::section& section : config.get_sections()) {
        const std::string& name = section.name;
        const bool is_menu = config.get_bool("menu", false, section.number);
        const std::size_t slash = name.rfind('/');
        const std::string path = is_menu ? name : slash == std::string::npos ? std::string() : name.substr(0, slash);
        node* parent = nullptr;
        std::size_t from = 0;
        while (from < path.size()) {
            std::size_t to = path.find('/', from);
            if (to == std::string::npos) to = path.size();
            const std::string part = path.substr(from, to - from);
            from = to + 1;
            node* found = nullptr;
            for (node* n = parent ? parent->children().first() : items().first(); n && !found;
                 n = dynamic_cast<node*>(n->next))
                if (n->get()->label == part) found = n;
            parent = found ? found : add_submenu(parent, part, submenu_value);
        }
        const std::string text = config.get_string("image_id", "", section.number);
        int id = separator_value;
        if (!text.empty()) {
            try {
                std::size_t used = 0;
                const long long v = std::stoll(text, &used);
                if (v >= 0 && v <= 0x7FFFFFFF) id = int(v);
            } catch (...) {
                // No number: no picture item.
            }
        }
        const std::string label = slash == std::string::npos ? name : name.substr(slash + 1);
        if (!label.empty() && label[0] == '-')
            append(parent, std::make_unique<item_type>(separator_label, platform::option_menu::separator, separator_value));
        else if (id != separator_value)
            add_item(parent, label, id);
    }
}

void layer_image_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    const int picture = layer->get_picture();
    std::vector<node*> pictures;
    picture_items(items().first(), pictures);
    for (node* n : pictures)
        if (*data_of(n) == picture) {
            set_checked_path(n, true);
            return;
        }
}

void layer_image_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    if (item && picture_item(item)) {
        if (const int* value = data_of(item)) {
            if (dsp::sampler::layer_audio* layer = lookup_selected_layer(engine)) layer->set_picture(*value);
        }
    }
    menu_ex<int>::item_selected(view, item);
}

void layer_image_menu::step(bool forward) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    std::vector<node*> pictures;
    picture_items(items().first(), pictures);
    const int picture = layer->get_picture();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (*data_of(pictures[i]) != picture) continue;
        // The next one that is not disabled; none past either end.
        if (forward) {
            for (std::size_t j = i + 1; j < pictures.size(); ++j)
                if (!(pictures[j]->get()->flags & platform::option_menu::disabled)) {
                    layer->set_picture(*data_of(pictures[j]));
                    return;
                }
        } else {
            for (std::size_t j = i; j-- > 0;)
                if (!(pictures[j]->get()->flags & platform::option_menu::disabled)) {
                    layer->set_picture(*data_of(pictures[j]));
                    return;
                }
        }
        return;
    }
}

} // namespace VST::quendel
