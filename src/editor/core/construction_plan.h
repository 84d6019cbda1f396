#pragma once
// The construction plan: the editor's areas make their views in any order, each placed with
// its table entry, its container and its place in the construction's single run (the order in
// which the run makes views, by tag). One commit then builds the control table by entry, never
// by counting appends, adds every view to its container in the run's order (so overlaps draw
// and hit as that run makes them), runs the setters that need the parent, hands the containers
// to the main view, sets the editor members the areas keep and runs the links between areas.
//
// The table's rules are checked as views are placed; a violation is a construction error that
// names the entry. Until the commit hands a view over, the plan owns it: an error anywhere
// leaves no view behind, and after it every table entry is null or lies in the frame's tree.
// GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/exception.h"
#include "gui/geometry.h"

class CVSTEffectEditor;

namespace platform::gui {
class CBitmap;
class CControlListener;
class CView;
class CViewContainer;
} // namespace platform::gui

namespace VST::quendel {

using platform::gui::CPoint;
using platform::gui::CRect;

// The containers of the editor, in the order of the construction's container table.
enum class container_id : uint8_t {
    left_strip,
    page_0,
    page_1,
    page_2,
    settings_page,
    settings_tab_a,
    settings_tab_b,
    settings_tab_c,
    settings_tab_d,
    settings_tab_e,
    page_4,
    page_5,
    mixer_upper_panel,
    channel_panel,
    page_6_left,
    page_3,
    page_9,
    page_10,
    page_11,
    top_left,
    left_header,
    top_bar,
    left_list_2,
    left_list_1,
    left_list_3,
    left_list_0,
    page_12,
    page_2_left,
    page_8,
    bottom_strip,
    left_cover_2,
    left_cover_3,
    script_panel,
    plugin_overlay,
    no_layer_overlay,
    several_layers_overlay,
    busy_overlay,
    count
};
const char* container_name(container_id id);

// Where a view is made in the run: {i, 0} is the control of entry i itself, {i, k} the k-th
// view made after it and before entry i + 1 (a view without an entry, a container); {-1, k}
// comes before entry 0.
struct run_position {
    int32_t entry = 0;
    int32_t step = 0;
    friend auto operator<=>(const run_position&, const run_position&) = default;
};

// A plan that breaks the table's rules; what() names the entry.
class construction_error : public err::runtime_error {
public:
    construction_error(int32_t entry, const std::string& message);
    ~construction_error() override;
    int32_t entry() const { return entry_; }

private:
    int32_t entry_;
};

// What the construction does to a view once it lies in its container.
struct after_adding {
    std::optional<float> value;          // setValue
    std::optional<float> default_value;  // setDefaultValue
    bool hidden = false;                 // setVisible(false)
    bool shown = false;                  // setVisible(true)
    std::optional<CRect> mouseable_area; // setMouseableArea
};
inline after_adding set_values(std::optional<float> value, std::optional<float> default_value) {
    after_adding a;
    a.value = value;
    a.default_value = default_value;
    return a;
}

class construction_plan {
public:
    static constexpr int32_t entry_count = 991;
    static constexpr int32_t last_entry = 990;
    // The entries of the control table that hold nothing.
    static bool is_null_entry(int32_t entry);
    // The tag a view at the entry must carry (views without a tag of their own carry 0); false
    // where the entry holds nothing.
    static bool tag_allowed(int32_t entry, int32_t tag);

    explicit construction_plan(CVSTEffectEditor& editor);
    // Releases every view not yet handed over.
    ~construction_plan();
    construction_plan(const construction_plan&) = delete;
    construction_plan& operator=(const construction_plan&) = delete;

    CVSTEffectEditor& editor() const { return editor_; }
    // The editor's listener, which every control reports to.
    platform::gui::CControlListener* listener() const;
    // The bitmap of the editor's cache, or null (a missing skin): nothing reads its pixels.
    platform::gui::CBitmap* bitmap(uint32_t number) const;

    // ---- containers ------------------------------------------------------------------------------
    struct container_row {
        CRect rect;
        uint32_t bitmap = 0;
        CPoint offset;              // setBackgroundOffset
        bool offscreen_off = true;  // useOffscreen(false)
        bool opaque = false;        // setTransparency(false)
        bool dirty = false;         // setDirty(true)
    };
    // Made now; added to `parent` at the commit, or (no parent) handed over by a closing step.
    platform::gui::CViewContainer* make_container(container_id id, const container_row& row, run_position at,
                                                  std::optional<container_id> parent = std::nullopt);
    // The container made under the id; a construction error when none is.
    platform::gui::CViewContainer* container(container_id id) const;
    bool has_container(container_id id) const;

    // ---- views -------------------------------------------------------------------------------------
    // The view (the caller's reference) at its entry, into the container, made at {entry, 0}.
    // A broken rule releases the view and throws.
    template <class T>
    T* place(int32_t entry, container_id into, T* view, const after_adding& then = {}) {
        place_view(entry, into, view, {entry, 0}, then);
        return view;
    }
    // A view without an entry of its own, at its place in the run.
    template <class T>
    T* place_untabled(container_id into, T* view, run_position at, const after_adding& then = {}) {
        place_view(-1, into, view, at, then);
        return view;
    }
    // A view at its entry that another view owns and adds (entry 315 inside the view at 260):
    // in the table, in no container of the plan's.
    template <class T>
    T* place_member(int32_t entry, T* view, int32_t owner_entry) {
        place_member_view(entry, view, owner_entry);
        return view;
    }
    // An entry whose class belongs to a subsystem that has not landed: it stays null. Placing
    // there is a construction error.
    void pending(int32_t entry, std::string_view class_name);
    // Setters to run once the placed view at the entry lies in its container (after those of
    // its placement).
    void after_added(int32_t entry, std::function<void(platform::gui::CView&)> setter);

    // An editor member set to the view at the commit, once the view lies in the frame's tree.
    template <class T, class V>
    void keep(T*& member, V* view) {
        kept_.push_back({view, [&member, view] { member = view; }});
    }
    // Runs after the kept members, on a complete construction only.
    void link(std::function<void(construction_plan&)> step);
    // Runs after the setters: hands containers to the main view and the frame.
    void closing(std::function<void(construction_plan&)> step);
    // For a closing step: the plan no longer owns the view (a container or the frame has it).
    void handed_over(platform::gui::CView* view);
    // For a closing step: the plan owns the view until handed_over.
    void adopt(platform::gui::CView* view);

    // ---- reading back --------------------------------------------------------------------------------
    // The view placed at the entry (before or after the commit), or null.
    platform::gui::CView* entry(int32_t index) const;
    struct pending_entry {
        int32_t entry;
        std::string class_name;
    };
    const std::vector<pending_entry>& pending_entries() const { return pending_; }
    bool committed() const { return committed_; }

    // ---- the commit ----------------------------------------------------------------------------------
    // The table of 991 entries, the views into their containers in run order, their setters,
    // the closing steps, the kept members, then (unless after_failure) the links. An error on
    // the way leaves every entry null or in the frame's tree, and passes on.
    void commit(bool after_failure = false);

private:
    struct placement {
        platform::gui::CView* view = nullptr;
        int32_t entry = -1;  // -1: no entry of its own
        std::optional<container_id> into;
        run_position at;
        after_adding then;
        std::vector<std::function<void(platform::gui::CView&)>> setters;
        uint64_t sequence = 0;
        bool owned = true;  // the plan holds the caller's reference
    };
    struct kept_member {
        platform::gui::CView* view;
        std::function<void()> set;
    };

    void place_view(int32_t entry, container_id into, platform::gui::CView* view, run_position at,
                    const after_adding& then);
    void place_member_view(int32_t entry, platform::gui::CView* view, int32_t owner_entry);
    // Keeps the placement; a view it cannot keep is released.
    void record(placement&& p);
    // The checks of one entry; releases the view and throws when one fails.
    void check_entry(int32_t entry, platform::gui::CView* view);
    placement* find_placement(const platform::gui::CView* view);
    void fill_table();
    std::vector<placement*> in_run_order();
    void add_views(const std::vector<placement*>& order);
    void run_setters(const std::vector<placement*>& order);
    // The members that their owners added are theirs now.
    void take_members();
    void set_kept_members();
    // After an error: entries outside the frame's tree become null.
    void drop_entries_outside_tree();
    bool in_frame_tree(const platform::gui::CView* view) const;
    void release_owned();

    CVSTEffectEditor& editor_;
    std::vector<placement> placements_;
    std::vector<int32_t> by_entry_;  // placement index of each entry, -1 for none
    // Placement index of each view: the plan asks for every view it is handed, among thousands,
    // so an open-addressed table in one block, not a node per view.
    class view_index {
    public:
        static constexpr size_t none = SIZE_MAX;
        size_t find(const platform::gui::CView* view) const;
        void insert(const platform::gui::CView* view, size_t index);

    private:
        struct slot {
            const platform::gui::CView* view = nullptr;
            size_t index = 0;
        };
        size_t slot_of(const platform::gui::CView* view) const;
        std::vector<slot> slots_;
        size_t used_ = 0;
    };
    view_index by_view_;
    std::vector<pending_entry> pending_;
    std::array<int32_t, size_t(container_id::count)> container_index_;  // placement index, -1 for none
    std::vector<kept_member> kept_;
    std::vector<std::function<void(construction_plan&)>> links_;
    std::vector<std::function<void(construction_plan&)>> closings_;
    uint64_t next_sequence_ = 0;
    bool committed_ = false;
};

} // namespace VST::quendel
