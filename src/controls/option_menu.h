#pragma once
// Option menus: reference-counted models holding a tree of items, shared by the controls
// that show them and popped up as the platform's pop-up menu. Concrete menus derive from
// menu_ex<T>, fill the tree and override the virtual operations.
//
// Ranges of items are given as (first, end) among siblings; the end of a list is null. Items
// and nodes come from the quick-allocator pools. GUI thread only; the reference count is the
// one field changed atomically.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/containers/tree.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"
#include "gui/geometry.h"

namespace platform::gui {
class CFrame;
}

namespace platform::option_menu {

enum item_flags : int32_t {
    submenu = 0x1,   // a title whose children form a submenu; never chosen itself
    separator = 0x2, // shown as a line; label, value and other bits ignored
    checked = 0x4,
    disabled = 0x8,
    hidden = 0x10,   // left out of the pop-up
};

class menu_item {
public:
    menu_item(std::string label_text, std::string short_text, int32_t item_flags)
        : label(std::move(label_text)), short_label(std::move(short_text)), flags(item_flags) {}
    // The label doubles as the short label.
    menu_item(const std::string& label_text, int32_t item_flags) : menu_item(label_text, label_text, item_flags) {}
    virtual ~menu_item() = default;

    std::string label;       // shown in the pop-up
    std::string short_label; // shown by a control when selected; used in item paths
    int32_t flags = 0;
};

template <class T>
class menu_item_ex : public menu_item {
public:
    menu_item_ex(std::string label_text, std::string short_text, int32_t item_flags, T value)
        : menu_item(std::move(label_text), std::move(short_text), item_flags), data(std::move(value)) {}
    menu_item_ex(const std::string& label_text, int32_t item_flags, T value)
        : menu_item(label_text, item_flags), data(std::move(value)) {}

    // Every value type has its pool of 1024 items per block; other sizes (a derived item) go
    // to the heap.
    static void* operator new(std::size_t n) { return n == sizeof(menu_item_ex) ? pool().allocate() : ::operator new(n); }
    static void operator delete(void* p, std::size_t n) noexcept {
        if (n == sizeof(menu_item_ex))
            pool().free(p);
        else
            ::operator delete(p);
    }

    T data;

private:
    static memory::quick_allocator_impl& pool() {
        static memory::quick_allocator_impl& items = memory::get_quick_allocator(sizeof(menu_item_ex), 1024, 1);
        return items;
    }
};

// Int items are made and destroyed by the hundred on every pop-up of some menus: they come
// from a pool of 1024 items per block.
template <>
class menu_item_ex<int> : public menu_item {
public:
    menu_item_ex(std::string label_text, std::string short_text, int32_t item_flags, int value)
        : menu_item(std::move(label_text), std::move(short_text), item_flags), data(value) {}
    menu_item_ex(const std::string& label_text, int32_t item_flags, int value)
        : menu_item(label_text, item_flags), data(value) {}

    static void* operator new(std::size_t n);
    static void operator delete(void* p, std::size_t n) noexcept;

    int data;
};

using node = Container::tree_item_node<menu_item>;
using node_list = Container::tree_list<menu_item>;
using native_view = platform::gui::CFrame;

// The two pools every option menu of the editor allocates from: int items (1024 per block, none
// made before the first) and tree nodes (256 per block, 8 blocks at first). Both are the
// process-wide pools of their size classes, made on the first call and kept to the end.
memory::quick_allocator& menu_item_int_allocator();
memory::quick_allocator_impl& menu_node_allocator();

class menu_delegate {
public:
    virtual ~menu_delegate() = default;
    virtual void menu_item_selected(native_view* view, node* item) = 0;
};

class menu : public memory::reference_counter_ex {
public:
    static constexpr const char* path_separator = " / ";

    // Empty tree, no delegate, count 0. The owner is handed on, never used.
    explicit menu(void* owner = nullptr) : owner_(owner) {}
    menu(const menu&) = delete;
    menu& operator=(const menu&) = delete;
    virtual ~menu();

    // Re-reads the menu's model; option-menu controls call it on every periodic update.
    virtual void update() {}
    // The text an option-menu control shows.
    virtual std::string get_text() { return {}; }
    virtual void select_next() {}
    virtual void select_previous() {}
    virtual void select_default() {}
    // Right before the pop-up opens.
    virtual void prepare(native_view* /*view*/, const platform::gui::CPoint& /*point*/) {}
    // With the chosen item; tells the delegate when one is set.
    virtual void item_selected(native_view* view, node* item);
    // After every pop-up, chosen or not.
    virtual void popup_closed() {}

    // prepare, the pop-up at the point (window coordinates), item_selected when an item was
    // chosen, popup_closed always; true when an item was chosen. A menu held by references
    // holds one more from prepare to popup_closed, so an item action that drops the last
    // outside one does not delete it under the running pop-up.
    bool popup(native_view* view, const platform::gui::CPoint& point);
    // For a frame without a native view: shows nothing, chooses nothing.
    bool popup_unavailable(native_view* frame, const platform::gui::CPoint& point);

    // The tree, made first where its making waits (see defer_items).
    node_list& items() {
        make_deferred_items();
        return items_;
    }
    const node_list& items() const {
        const_cast<menu*>(this)->make_deferred_items();
        return items_;
    }
    // Appends under the parent (null: the top level); returns the new node.
    node* append(node* parent, std::unique_ptr<menu_item> item);
    // The list a node lies in.
    node_list& list_of(const node* n);

    // Check marks, enabled and hidden bits over sibling ranges (recursive) or single items;
    // the single-item forms do nothing for the end (null).
    void set_checked_all(node* first, node* end, bool on);
    void set_checked(node* n, bool on);
    void set_enabled(node* n, bool on);
    void set_enabled_all(node* first, node* end, bool on);
    // Shows (on) or hides the item in the pop-up.
    void set_item_enabled(node* n, bool on);
    // The item and every ancestor below the root.
    void set_checked_path(node* n, bool on);

    // The next item after `current` (found false) or the first (found true) that is neither a
    // separator nor disabled, depth first into submenus; null at the end. Hidden items count.
    node* find_next_selectable(node* first, node* end, const node* current, bool& found);
    // The same walk backwards: first is the last item of the range.
    node* find_previous_selectable(node* first, node* end, const node* current, bool& found);

    // Short labels of the item and its ancestors below the root, outermost first.
    static std::string get_item_path_text(const node* n, const std::string& separator = path_separator);

    // Removes and destroys the items of the range with their descendants.
    void clear_children(node* first, node* end);

    void* get_owner() const noexcept { return owner_; }

    menu_delegate* delegate = nullptr;

protected:
    // For a menu of many fixed items that most editors never look at (a key menu's 140): its
    // constructor calls this, and make_items fills the tree on the first look at it (items,
    // append, a pop-up), so the tree is the same whenever anyone sees it.
    void defer_items() noexcept { items_deferred_ = true; }
    bool items_deferred() const noexcept { return items_deferred_; }
    virtual void make_items() {}

private:
    node* find_selectable(node* first, node* end, const node* current, bool& found, bool forward);
    void make_deferred_items();

    node_list items_;
    void* owner_;
    bool items_deferred_ = false;
};

// The typed base of concrete menus, whose items are menu_item_ex<T>.
template <class T>
class menu_ex : public menu {
public:
    using item_type = menu_item_ex<T>;
    using menu::menu;

    node* add_item(node* parent, const std::string& label, T value, int32_t flags = 0) {
        return append(parent, std::make_unique<item_type>(label, flags, std::move(value)));
    }
    node* add_item(node* parent, const std::string& label, const std::string& short_label, T value,
                   int32_t flags = 0) {
        return append(parent, std::make_unique<item_type>(label, short_label, flags, std::move(value)));
    }
    node* add_submenu(node* parent, const std::string& label, T value, int32_t flags = 0) {
        return append(parent, std::make_unique<item_type>(label, flags | submenu, std::move(value)));
    }
    node* add_separator(node* parent, T value) {
        return append(parent, std::make_unique<item_type>(std::string(), separator, std::move(value)));
    }

    // The item's data; null for an item of another type.
    static T* data_of(node* n) {
        auto* item = n ? dynamic_cast<item_type*>(n->get()) : nullptr;
        return item ? &item->data : nullptr;
    }
};

// The first item, depth first in tree order, whose int equals v (separators and submenu
// titles included); null when none.
node* find_item_by_int(node* first, node* end, int v);
node* find_item_by_int(menu& m, int v);

// ---- searches by value ---------------------------------------------------------------------
// The first item of the range or below it whose value passes the test: depth first, an item
// before its children, so the first match in tree order wins. Items of other value types are
// passed over. Null when none.
template <class T, class Test>
node* find_item_if(node* first, node* end, Test&& test) {
    for (node* n = first; n && n != end; n = dynamic_cast<node*>(n->next)) {
        auto* item = dynamic_cast<menu_item_ex<T>*>(n->get());
        if (item && test(item->data)) return n;
        if (node* inner = find_item_if<T>(n->children().first(), nullptr, test)) return inner;
    }
    return nullptr;
}
template <class T, class Test>
node* find_item_if(menu& m, Test&& test) {
    return find_item_if<T>(m.items().first(), nullptr, std::forward<Test>(test));
}

// Removes the node from its menu's tree: its subtree first, then the node itself.
void erase_item_node(menu& m, node* n);

// Drops the separators of the list that would show as empty rows where the lists between them
// came out empty: the first, the last and each one right after another separator. Only those
// the test names go (a menu's own lines, not the ones a folder listing brings).
void drop_spare_separators(menu& m, node_list& list, const std::function<bool(const node*)>& own);

template <class T>
class option_menu_ex;

// An int menu that keeps a current value and shows its item's short label.
template <>
class option_menu_ex<int> : public menu_ex<int> {
public:
    explicit option_menu_ex(int start_value, void* owner = nullptr) : menu_ex<int>(owner), value(start_value) {}

    std::string get_text() override { return text; }
    // Check marks on the item holding the value and the submenu titles above it; none elsewhere.
    void prepare(native_view* view, const platform::gui::CPoint& point) override;
    // Takes the first item holding v; nothing when v is the value or no item holds it.
    void set_value(int v);

    int value;
    std::string text;
};

} // namespace platform::option_menu
