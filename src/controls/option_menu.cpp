#include "controls/option_menu.h"

#include "engine/layer/layer_changes.h"
#include "gui/popup_menu.h"
#include "ui/native_popup_menu.h"

namespace platform::option_menu {

namespace {

// One level of the tree as the platform pop-up's nodes; each carries its tree node, so the
// choice maps back to exactly the item that was shown.
void lower_level(const node_list& list, native_popup_menu::node& out) {
    for (node* n = list.first(); n; n = list.next_of(n)) {
        const menu_item& item = *n->get();
        native_popup_menu::node lowered;
        lowered.label = item.label;
        lowered.flags = item.flags;
        lowered.item = n;
        if (item.flags & submenu) lower_level(n->children(), lowered);
        out.children.push_back(std::move(lowered));
    }
}

// A list's sentinel is no item node, so the casts answer null at either end of a list.
node* next_sibling(const node* n) { return dynamic_cast<node*>(n->next); }
node* prev_sibling(const node* n) { return dynamic_cast<node*>(n->prev); }

template <class Step>
void for_range(node* first, node* end, Step step) {
    for (node* n = first; n && n != end;) {
        node* next = next_sibling(n);
        step(n);
        n = next;
    }
}

} // namespace

memory::quick_allocator& menu_item_int_allocator() {
    static memory::quick_allocator allocator(sizeof(menu_item_ex<int>), 1024, 0);
    return allocator;
}

// The pool the menus' node lists take their nodes from.
memory::quick_allocator_impl& menu_node_allocator() { return memory::static_quick_allocator<node>::pool(); }

void* menu_item_ex<int>::operator new(std::size_t n) {
    if (n == sizeof(menu_item_ex<int>)) return menu_item_int_allocator().allocate();
    return ::operator new(n);
}

void menu_item_ex<int>::operator delete(void* p, std::size_t n) noexcept {
    if (n == sizeof(menu_item_ex<int>))
        menu_item_int_allocator().free(p);
    else
        ::operator delete(p);
}

menu::~menu() = default;

void menu::make_deferred_items() {
    if (!items_deferred_) return;
    items_deferred_ = false;
    try {
        make_items();
    } catch (...) {
        // No half tree: the next look tries again.
        items_.clear();
        items_deferred_ = true;
        throw;
    }
}

void menu::item_selected(native_view* view, node* item) {
    if (delegate) delegate->menu_item_selected(view, item);
}

bool menu::popup(native_view* view, const platform::gui::CPoint& point) {
    // Only a menu that references keep alive can be pulled away by an item action.
    memory::intrusive_ptr<menu> self;
    if (get_reference_count() > 0) self = this;
    // An item may change or delete layers in ways of its own: a lookup kept over the pop-up is
    // made again, also when the item's action fails.
    struct after_popup {
        ~after_popup() { dsp::sampler::note_layer_change(); }
    } changes_noted;
    prepare(view, point);
    native_popup_menu::node root;
    lower_level(items(), root);
    const native_popup_menu::node* chosen = platform::gui::popup(view, root, point);
    bool selected = false;
    if (chosen && chosen->item) {
        item_selected(view, static_cast<node*>(const_cast<void*>(chosen->item)));
        selected = true;
    }
    popup_closed();
    return selected;
}

bool menu::popup_unavailable(native_view*, const platform::gui::CPoint&) { return false; }

node* menu::append(node* parent, std::unique_ptr<menu_item> item) {
    return (parent ? parent->children() : items()).append(std::move(item));
}

node_list& menu::list_of(const node* n) {
    node* parent = n ? n->get_parent() : nullptr;
    return parent ? parent->children() : items();
}

void menu::set_checked_all(node* first, node* end, bool on) {
    if (!first) return;
    for_range(first, end, [&](node* n) {
        set_checked(n, on);
        set_checked_all(n->children().first(), nullptr, on);
    });
}

void menu::set_checked(node* n, bool on) {
    if (!n) return;
    int32_t& flags = n->get()->flags;
    flags = on ? flags | checked : flags & ~checked;
}

void menu::set_enabled(node* n, bool on) {
    if (!n) return;
    int32_t& flags = n->get()->flags;
    flags = on ? flags & ~disabled : flags | disabled;
}

void menu::set_enabled_all(node* first, node* end, bool on) {
    if (!first) return;
    for_range(first, end, [&](node* n) {
        set_enabled(n, on);
        set_enabled_all(n->children().first(), nullptr, on);
    });
}

void menu::set_item_enabled(node* n, bool on) {
    if (!n) return;
    int32_t& flags = n->get()->flags;
    flags = on ? flags & ~hidden : flags | hidden;
}

void menu::set_checked_path(node* n, bool on) {
    for (; n; n = n->get_parent()) set_checked(n, on);
}

node* menu::find_next_selectable(node* first, node* end, const node* current, bool& found) {
    return find_selectable(first, end, current, found, true);
}

node* menu::find_previous_selectable(node* first, node* end, const node* current, bool& found) {
    return find_selectable(first, end, current, found, false);
}

node* menu::find_selectable(node* first, node* end, const node* current, bool& found, bool forward) {
    for (node* n = first; n && n != end; n = forward ? next_sibling(n) : prev_sibling(n)) {
        const int32_t flags = n->get()->flags;
        if (flags & submenu) {
            node* inner_first = forward ? n->children().first() : n->children().last();
            if (node* inner = find_selectable(inner_first, nullptr, current, found, forward)) return inner;
        } else if (n == current) {
            found = true;
        } else if (!(flags & (separator | disabled)) && found) {
            return n;
        }
    }
    return nullptr;
}

std::string menu::get_item_path_text(const node* n, const std::string& separator_text) {
    std::string result;
    for (; n; n = n->get_parent())
        result = result.empty() ? n->get()->short_label : n->get()->short_label + separator_text + result;
    return result;
}

void menu::clear_children(node* first, node* end) {
    if (!first) return;
    node_list& list = list_of(first);
    for_range(first, end, [&](node* n) { list.remove(n); });
}

node* find_item_by_int(node* first, node* end, int v) {
    for (node* n = first; n && n != end; n = next_sibling(n)) {
        const auto* item = dynamic_cast<const menu_item_ex<int>*>(n->get());
        if (item && item->data == v) return n;
        if (node* inner = find_item_by_int(n->children().first(), nullptr, v)) return inner;
    }
    return nullptr;
}

void erase_item_node(menu& m, node* n) {
    if (!n) return;
    m.clear_children(n->children().first(), nullptr);
    m.list_of(n).remove(n);
}

void drop_spare_separators(menu& m, node_list& list, const std::function<bool(const node*)>& own) {
    const auto spare = [&](const node* n) { return n && (n->get()->flags & separator) && own(n); };
    bool after_line = true; // the start counts as a line
    for (node* n = list.first(); n;) {
        node* next = list.next_of(n);
        const bool line = (n->get()->flags & separator) != 0;
        if (line && after_line && spare(n))
            erase_item_node(m, n);
        else
            after_line = line;
        n = next;
    }
    while (spare(list.last())) erase_item_node(m, list.last());
}

node* find_item_by_int(menu& m, int v) { return find_item_by_int(m.items().first(), nullptr, v); }

void option_menu_ex<int>::prepare(native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(find_item_by_int(*this, value), true);
}

void option_menu_ex<int>::set_value(int v) {
    if (v == value) return;
    if (node* n = find_item_by_int(*this, v)) {
        text = n->get()->short_label;
        value = v;
    }
}

} // namespace platform::option_menu
