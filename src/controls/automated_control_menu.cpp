#include "controls/automated_control_menu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/memory/data.h"
#include "base/xml/xml_iterator.h"
#include "base/xml/xml_text.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;
namespace flag = platform::option_menu;

bool choosable(const node* n) {
    return (n->get()->flags & (flag::submenu | flag::separator | flag::disabled)) == 0;
}

// Depth first over the whole tree.
template <class Visit>
void walk(const platform::option_menu::node_list& list, Visit&& visit) {
    for (node* n = list.first(); n; n = list.next_of(n)) {
        visit(n);
        if (n->get()->flags & flag::submenu) walk(n->children(), visit);
    }
}

} // namespace

automated_control_menu::automated_control_menu(automation_access* access, void* owner, const automation_item& t,
                                               int32_t default_v, int32_t s, int32_t o)
    : option_menu_ex<int>(-1, owner), engine(access), target(t), scale(s < 1 ? 1 : s), default_value(default_v),
      offset(o) {}

float automated_control_menu::to_target(int32_t v) const { return float(v - offset) / float(scale); }

bool automated_control_menu::from_target(double x, int32_t& v) const {
    if (!std::isfinite(x)) return false;
    const float f = float(offset) + 0.5f + float(scale) * float(x);
    if (!std::isfinite(f) || f < float(INT_MIN) || f >= float(INT_MAX)) return false;
    v = int32_t(f);
    return true;
}

void automated_control_menu::update() {
    if (engine == nullptr) return;
    const automation_reading r = engine->get_automation_value(target);
    if (r.flags == last_flags && r.value == last_value) return;
    last_flags = r.flags;
    last_value = r.value;
    int32_t v = 0;
    if ((r.flags & automation_reading::has_value) == 0) {
        text.clear();
        value = -1;
    } else if (r.flags & automation_reading::multiple) {
        text = multiple_values_text;
        value = -1;
    } else if (from_target(r.value, v) && v != value) {
        // As set_value, but a separator or a title never stands for a value.
        node* found = nullptr;
        walk(items(), [&](node* n) {
            const int* d = data_of(n);
            if (!found && d && *d == v && (n->get()->flags & (flag::submenu | flag::separator)) == 0) found = n;
        });
        if (found) {
            text = found->get()->short_label;
            value = v;
        }
    }
}

node* automated_control_menu::find_step(bool up) {
    node* best = nullptr;
    int best_value = 0;
    walk(items(), [&](node* n) {
        const int* v = data_of(n);
        if (v == nullptr || !choosable(n) || *v < 0) return;
        if (up ? *v <= value : *v >= value) return;
        if (best == nullptr || (up ? *v < best_value : *v > best_value)) {
            best = n;
            best_value = *v;
        }
    });
    return best;
}

void automated_control_menu::select_next() {
    if (node* n = find_step(true)) item_selected(nullptr, n);
}

void automated_control_menu::select_previous() {
    if (value < 0) return;
    if (node* n = find_step(false)) item_selected(nullptr, n);
}

// Separators and submenu titles carry no value of the parameter, so they are passed over.
void automated_control_menu::select_default() {
    node* found = nullptr;
    walk(items(), [&](node* n) {
        const int* v = data_of(n);
        if (found == nullptr && v != nullptr && *v == default_value &&
            (n->get()->flags & (flag::submenu | flag::separator)) == 0)
            found = n;
    });
    if (found) item_selected(nullptr, found);
}

void automated_control_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* v = data_of(item);
    // A separator or a title stands for no value: choosing one writes nothing.
    if (v == nullptr || (item->get()->flags & (flag::separator | flag::submenu)) != 0) return;
    if (engine) engine->set_automation_value(target, to_target(*v));
    update();
    menu::item_selected(view, item);
}

void automated_control_menu::add_items(std::initializer_list<const char*> labels) {
    for (const char* entry : labels) {
        const std::string_view text(entry);
        if (text == "---" || text == "--") {
            add_item(nullptr, std::string(text), -2, flag::separator);
            continue;
        }
        const std::size_t bar = text.find('|');
        const std::string label(text.substr(0, bar));
        const std::string short_label(bar == std::string_view::npos ? label : std::string(text.substr(bar + 1)));
        add_item(nullptr, label, short_label, next_item_value++);
    }
}

xml_control_menu::xml_control_menu(automation_access* access, void* owner, const automation_item& t,
                                   int32_t default_v, std::string_view xml_text, int32_t minimum, int32_t maximum)
    : automated_control_menu(access, owner, t, default_v,
                             int32_t(std::clamp<int64_t>(int64_t(maximum) - int64_t(minimum), 1, INT_MAX)), minimum) {
    if (!xml_text.empty()) read(xml_text);
}

// Iterative, with the open submenus on a stack: hostile nesting costs no call depth.
void xml_control_menu::read(std::string_view xml_text) {
    memory::data_ptr bytes(new memory::mutable_data_ex<>(xml_text.size(), xml_text.data(), xml_text.size()));
    xml::xml_iterator it(bytes);
    std::vector<node*> open;    // the submenus read into; empty: the root
    int32_t skipped_levels = 0; // menus opened past max_depth, read over
    using tag = xml::tag_data_ref;
    for (; !it.at_end(); it.next()) {
        const tag& t = it.get_tag();
        const std::string_view name = t.get_name();
        const auto text_of = [&t](std::string_view attribute) {
            const xml::tag_attribute_ref* a = xml::find_attribute(t.get_attributes(), attribute);
            return a ? xml::unescape(a->get_value()) : std::string();
        };
        if (t.get_flags() & tag::tag_closing) {
            if (name != "menu") continue;
            if (skipped_levels > 0)
                --skipped_levels;
            else if (open.empty())
                return; // a closing menu ends the level it closes: here the whole text
            else
                open.pop_back();
            continue;
        }
        const bool empty_element = (t.get_flags() & tag::tag_empty) != 0;
        if (name == "menu") {
            if (skipped_levels > 0 || int32_t(open.size()) >= max_depth) {
                if (!empty_element) ++skipped_levels;
                continue;
            }
            node* title = add_submenu(open.empty() ? nullptr : open.back(), text_of("option_name"), -1);
            if (!empty_element) open.push_back(title);
        } else if (skipped_levels > 0) {
            continue;
        } else if (name == "item" || name == "menu_item") {
            const std::string label = text_of("option_name");
            std::string short_label = text_of("display_name");
            if (short_label.empty()) short_label = label;
            const int v = xml::get_int_attribute(t.get_attributes(), "value", -1);
            add_item(open.empty() ? nullptr : open.back(), label, short_label, v);
        } else if (name == "separator") {
            add_item(open.empty() ? nullptr : open.back(), "---", -1, flag::separator);
        }
    }
}

} // namespace VST::quendel
