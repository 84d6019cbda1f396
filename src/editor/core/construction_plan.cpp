#include "editor/core/construction_plan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "editor/core/vst_effect_editor.h"
#include "gui/bitmap.h"
#include "gui/control.h"
#include "gui/frame.h"
#include "gui/view_container.h"

namespace VST::quendel {

using platform::gui::CControl;
using platform::gui::CView;
using platform::gui::CViewContainer;

namespace {

struct plan_entry_range {
    int32_t first;
    int32_t last;
};

// The table's empty entries.
constexpr plan_entry_range plan_null_entries[] = {
    {0, 1},     {8, 14},    {21, 21},   {25, 25},   {27, 27},   {46, 49},   {55, 56},   {76, 76},   {81, 81},
    {84, 85},   {90, 90},   {98, 98},   {104, 104}, {109, 109}, {121, 164}, {174, 182}, {186, 186}, {188, 188},
    {194, 221}, {227, 227}, {229, 233}, {236, 237}, {241, 241}, {243, 247}, {263, 263}, {276, 276}, {278, 280},
    {282, 283}, {286, 286}, {294, 294}, {305, 305}, {308, 309}, {311, 311}, {314, 314}, {337, 337}, {344, 359},
    {361, 362}, {366, 366}, {374, 374}, {397, 397}, {407, 407}, {411, 411}, {413, 413}, {418, 419}, {426, 426},
    {432, 434}, {437, 438}, {440, 440}, {573, 578}, {654, 658}, {663, 668}, {814, 814}, {827, 829},
};

// Entries of views and controls made without a tag of their own.
constexpr plan_entry_range plan_untagged_entries[] = {
    {102, 103}, {234, 235}, {240, 240}, {260, 261}, {284, 284}, {304, 304}, {310, 310}, {316, 319}, {328, 328},
    {369, 369}, {380, 381}, {398, 398}, {512, 515}, {548, 548}, {550, 550}, {552, 552}, {554, 554}, {556, 556},
    {558, 558}, {660, 660}, {816, 816},
};

// Image and colour views, whose tag is the smallest integer.
constexpr plan_entry_range plan_image_entries[] = {{365, 365}, {394, 395}, {520, 520}, {651, 653}};

// Controls of the settings page whose tag is their own entry, positive.
constexpr plan_entry_range plan_positive_entries[] = {{238, 239}, {251, 259}};

// The remove-library button: the last entry, with the tag of the custom control label at 951.
constexpr int32_t plan_remove_library_entry = 990;
constexpr int32_t plan_remove_library_tag = -951;

// What an entry of the table takes, from the ranges above: looked up for every placement.
enum class plan_entry_kind : uint8_t { negative_tag, null, untagged, image, positive_tag, remove_library };

template <size_t N>
constexpr void plan_mark(std::array<plan_entry_kind, construction_plan::entry_count>& kinds,
                         const plan_entry_range (&ranges)[N], plan_entry_kind kind) {
    for (const plan_entry_range& r : ranges)
        for (int32_t e = r.first; e <= r.last; ++e)
            if (kinds[size_t(e)] == plan_entry_kind::negative_tag) kinds[size_t(e)] = kind;
}

// The first range that holds an entry decides, in the order the rules are checked.
constexpr std::array<plan_entry_kind, construction_plan::entry_count> plan_entry_kinds = [] {
    std::array<plan_entry_kind, construction_plan::entry_count> kinds{};
    plan_mark(kinds, plan_null_entries, plan_entry_kind::null);
    if (kinds[size_t(plan_remove_library_entry)] == plan_entry_kind::negative_tag)
        kinds[size_t(plan_remove_library_entry)] = plan_entry_kind::remove_library;
    plan_mark(kinds, plan_untagged_entries, plan_entry_kind::untagged);
    plan_mark(kinds, plan_image_entries, plan_entry_kind::image);
    plan_mark(kinds, plan_positive_entries, plan_entry_kind::positive_tag);
    return kinds;
}();

plan_entry_kind plan_kind_of(int32_t entry) { return plan_entry_kinds[size_t(entry)]; }

int32_t plan_tag_of(CView* view) {
    const CControl* control = view->asControl();
    return control ? control->getTag() : 0;
}

std::string plan_entry_text(int32_t entry) { return "entry " + std::to_string(entry); }

const char* const plan_container_names[] = {
    "left strip",     "page 0",         "page 1",           "page 2",
    "settings page",  "settings tab A", "settings tab B",   "settings tab C",
    "settings tab D", "settings tab E", "page 4",           "page 5",
    "mixer upper panel", "channel panel", "page-6 left panel", "page 3",
    "page 9",         "page 10",        "page 11",          "top-left panel",
    "left header",    "top bar",        "left list of page 2", "left list of page 1",
    "left list of page 3", "left list of page 0", "page 12", "page-2 left panel",
    "page 8",         "bottom strip",   "left cover of page 2", "left cover of page 3",
    "script panel",   "plug-in layer overlay", "no-layer overlay", "several-layers overlay",
    "busy overlay",
};
static_assert(std::size(plan_container_names) == size_t(container_id::count));

} // namespace

const char* container_name(container_id id) {
    const auto i = size_t(id);
    return i < std::size(plan_container_names) ? plan_container_names[i] : "no container";
}

construction_error::construction_error(int32_t entry, const std::string& message)
    : err::runtime_error("construction_plan: " + message), entry_(entry) {}

construction_error::~construction_error() = default;

bool construction_plan::is_null_entry(int32_t entry) {
    return entry >= 0 && entry <= last_entry && plan_kind_of(entry) == plan_entry_kind::null;
}

bool construction_plan::tag_allowed(int32_t entry, int32_t tag) {
    if (entry < 0 || entry > last_entry) return false;
    switch (plan_kind_of(entry)) {
    case plan_entry_kind::null: return false;
    case plan_entry_kind::remove_library: return tag == plan_remove_library_tag;
    case plan_entry_kind::untagged: return tag == 0;
    case plan_entry_kind::image: return tag == INT32_MIN;
    case plan_entry_kind::positive_tag: return tag == entry;
    case plan_entry_kind::negative_tag: break;
    }
    return tag == -entry;
}

construction_plan::construction_plan(CVSTEffectEditor& editor) : editor_(editor), by_entry_(entry_count, -1) {
    // About as many views as the editor has: no regrowth while the areas place them.
    placements_.reserve(2048);
    container_index_.fill(-1);
}

construction_plan::~construction_plan() { release_owned(); }

void construction_plan::release_owned() {
    // What the plan still owns lies in no container, so each release takes only its own view.
    for (auto it = placements_.rbegin(); it != placements_.rend(); ++it)
        if (it->owned && it->view) {
            it->owned = false;
            std::exchange(it->view, nullptr)->forget();
        }
}

platform::gui::CControlListener* construction_plan::listener() const { return &editor_; }

platform::gui::CBitmap* construction_plan::bitmap(uint32_t number) const { return editor_.get_bitmaps().get(number); }

// ---- containers ------------------------------------------------------------------------------------

CViewContainer* construction_plan::make_container(container_id id, const container_row& row, run_position at,
                                                  std::optional<container_id> parent) {
    if (id >= container_id::count)
        throw construction_error(-1, "a container beyond the editor's containers at " + plan_entry_text(at.entry));
    if (has_container(id)) throw construction_error(at.entry, std::string(container_name(id)) + " is made twice");
    // The record first, so that the container is the plan's from its making on.
    placements_.push_back({nullptr, -1, parent, at, {}, {}, next_sequence_++, true});
    container_index_[size_t(id)] = int32_t(placements_.size() - 1);
    auto* c = new CViewContainer(row.rect, editor_.getFrame(), bitmap(row.bitmap));
    placements_.back().view = c;
    by_view_.insert(c, placements_.size() - 1);
    if (row.offset.x != 0 || row.offset.y != 0) c->setBackgroundOffset(row.offset);
    if (row.offscreen_off) c->useOffscreen(false);
    if (row.opaque) c->setTransparency(false);
    if (row.dirty) c->setDirty(true);
    return c;
}

bool construction_plan::has_container(container_id id) const {
    return id < container_id::count && container_index_[size_t(id)] >= 0;
}

CViewContainer* construction_plan::container(container_id id) const {
    if (has_container(id)) return static_cast<CViewContainer*>(placements_[size_t(container_index_[size_t(id)])].view);
    throw construction_error(-1, std::string("the ") + container_name(id) + " is not made");
}

// ---- views -----------------------------------------------------------------------------------------

void construction_plan::check_entry(int32_t entry, CView* view) {
    // A view placed before stays the plan's; any other refused view is released here.
    if (view && find_placement(view))
        throw construction_error(entry, plan_entry_text(entry) + ": the view is placed already");
    const auto refuse = [&](const std::string& why) {
        if (view) view->forget();
        throw construction_error(entry, why);
    };
    if (committed_) refuse(plan_entry_text(entry) + " is placed after the commit");
    if (!view) refuse(plan_entry_text(entry) + " is placed without a view");
    if (entry < 0 || entry > last_entry)
        refuse("a placement at " + plan_entry_text(entry) + " lies past the table's last entry " +
               std::to_string(last_entry));
    if (by_entry_[size_t(entry)] >= 0) refuse(plan_entry_text(entry) + " is placed twice");
    for (const pending_entry& p : pending_)
        if (p.entry == entry) refuse(plan_entry_text(entry) + " is pending (" + p.class_name + ") and placed");
    if (is_null_entry(entry)) refuse(plan_entry_text(entry) + " is one of the table's empty entries");
    const int32_t tag = plan_tag_of(view);
    if (!tag_allowed(entry, tag))
        refuse(plan_entry_text(entry) + " holds a view with tag " + std::to_string(tag) + ", not one the entry takes");
}

void construction_plan::place_view(int32_t entry, container_id into, CView* view, run_position at,
                                   const after_adding& then) {
    if (entry >= 0) {
        check_entry(entry, view);
    } else if (!view || committed_ || find_placement(view)) {
        if (view && !find_placement(view)) view->forget();
        throw construction_error(at.entry, "a view without an entry cannot be placed at " + plan_entry_text(at.entry));
    }
    if (into >= container_id::count) {
        view->forget();
        throw construction_error(entry, plan_entry_text(entry) + " goes into no container of the editor's");
    }
    record({view, entry, into, at, then, {}, next_sequence_++, true});
}

void construction_plan::record(placement&& p) {
    try {
        placements_.push_back(std::move(p));
    } catch (...) {
        p.view->forget();
        throw;
    }
    const size_t index = placements_.size() - 1;
    if (placements_.back().entry >= 0) by_entry_[size_t(placements_.back().entry)] = int32_t(index);
    if (placements_.back().view) by_view_.insert(placements_.back().view, index);
}

size_t construction_plan::view_index::slot_of(const CView* view) const {
    // A multiplicative hash of the address, above the heap's alignment.
    const size_t mask = slots_.size() - 1;
    for (size_t slot = size_t((reinterpret_cast<uintptr_t>(view) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;;
         slot = (slot + 1) & mask)
        if (!slots_[slot].view || slots_[slot].view == view) return slot;
}

size_t construction_plan::view_index::find(const CView* view) const {
    if (slots_.empty() || !view) return none;
    const slot& s = slots_[slot_of(view)];
    return s.view ? s.index : none;
}

void construction_plan::view_index::insert(const CView* view, size_t index) {
    // At most half full, so that a probe ends soon.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<slot> old(std::max<size_t>(4096, slots_.size() * 2));
        old.swap(slots_);
        used_ = 0;
        for (const slot& s : old)
            if (s.view) insert(s.view, s.index);
    }
    slot& s = slots_[slot_of(view)];
    if (s.view) return;  // the first placement of a view stays its own
    s = {view, index};
    ++used_;
}

void construction_plan::place_member_view(int32_t entry, CView* view, int32_t owner_entry) {
    check_entry(entry, view);
    record({view, entry, std::nullopt, {owner_entry, 1}, {}, {}, next_sequence_++, true});
}

void construction_plan::pending(int32_t entry, std::string_view class_name) {
    if (entry < 0 || entry > last_entry || by_entry_[size_t(entry)] >= 0 || is_null_entry(entry))
        throw construction_error(entry, plan_entry_text(entry) + " cannot be pending (" + std::string(class_name) + ")");
    pending_.push_back({entry, std::string(class_name)});
}

void construction_plan::after_added(int32_t entry, std::function<void(CView&)> setter) {
    if (entry < 0 || entry > last_entry || by_entry_[size_t(entry)] < 0)
        throw construction_error(entry, plan_entry_text(entry) + " has no view for its setters");
    placements_[size_t(by_entry_[size_t(entry)])].setters.push_back(std::move(setter));
}

void construction_plan::link(std::function<void(construction_plan&)> step) { links_.push_back(std::move(step)); }

void construction_plan::closing(std::function<void(construction_plan&)> step) {
    closings_.push_back(std::move(step));
}

construction_plan::placement* construction_plan::find_placement(const CView* view) {
    const size_t index = by_view_.find(view);
    return index == view_index::none ? nullptr : &placements_[index];
}

void construction_plan::handed_over(CView* view) {
    if (placement* p = find_placement(view)) p->owned = false;
}

void construction_plan::adopt(CView* view) {
    if (!view || find_placement(view)) return;
    record({view, -1, std::nullopt, {last_entry, INT32_MAX}, {}, {}, next_sequence_++, true});
}

CView* construction_plan::entry(int32_t index) const {
    if (index < 0 || index > last_entry) return nullptr;
    const int32_t p = by_entry_[size_t(index)];
    return p >= 0 ? placements_[size_t(p)].view : nullptr;
}

// ---- the commit -------------------------------------------------------------------------------------

void construction_plan::commit(bool after_failure) {
    if (committed_) throw construction_error(-1, "the plan is committed twice");
    committed_ = true;
    try {
        fill_table();
        const std::vector<placement*> order = in_run_order();
        add_views(order);
        run_setters(order);
        take_members();
        for (auto& step : closings_) step(*this);
        set_kept_members();
        if (!after_failure)
            for (auto& step : links_) step(*this);
    } catch (...) {
        drop_entries_outside_tree();
        throw;
    }
}

void construction_plan::fill_table() {
    std::vector<CView*>& table = editor_.controls;
    table.assign(entry_count, nullptr);
    for (int32_t i = 0; i < entry_count; ++i)
        if (const int32_t p = by_entry_[size_t(i)]; p >= 0) table[size_t(i)] = placements_[size_t(p)].view;
}

// In the run's order, whatever order the areas placed them in (sequences are unique).
std::vector<construction_plan::placement*> construction_plan::in_run_order() {
    std::vector<placement*> order;
    order.reserve(placements_.size());
    for (placement& p : placements_)
        if (p.into) order.push_back(&p);
    std::sort(order.begin(), order.end(), [](const placement* a, const placement* b) {
        return a->at != b->at ? a->at < b->at : a->sequence < b->sequence;
    });
    return order;
}

void construction_plan::add_views(const std::vector<placement*>& order) {
    for (placement* p : order) {
        CViewContainer* into = container(*p->into);
        if (!into->addView(p->view))
            throw construction_error(p->entry, plan_entry_text(p->entry) + " cannot be added to the " +
                                                   container_name(*p->into));
        p->owned = false;
    }
}

void construction_plan::run_setters(const std::vector<placement*>& order) {
    for (placement* p : order) {
        CView& view = *p->view;
        if (p->then.default_value || p->then.value) {
            if (CControl* control = p->view->asControl()) {
                if (p->then.default_value) control->setDefaultValue(*p->then.default_value);
                if (p->then.value) control->setValue(*p->then.value);
            }
        }
        if (p->then.mouseable_area) view.setMouseableArea(*p->then.mouseable_area);
        if (p->then.hidden) view.setVisible(false);
        if (p->then.shown) view.setVisible(true);
        for (auto& setter : p->setters) setter(view);
    }
}

void construction_plan::take_members() {
    for (placement& p : placements_) {
        if (p.into || p.entry < 0 || !p.owned) continue;
        // Its owner adds it, by the owner's setters at the latest.
        if (!p.view->getParentView())
            throw construction_error(p.entry, plan_entry_text(p.entry) + " is not added by the view at " +
                                                  plan_entry_text(p.at.entry));
        p.owned = false;
    }
}

void construction_plan::set_kept_members() {
    for (kept_member& k : kept_)
        if (in_frame_tree(k.view)) k.set();
}

bool construction_plan::in_frame_tree(const CView* view) const {
    const platform::gui::CFrame* frame = editor_.getFrame();
    if (!view || !frame) return false;
    const CView* v = view;
    while (v->getParentView()) v = v->getParentView();
    return v == frame;
}

void construction_plan::drop_entries_outside_tree() {
    for (CView*& slot : editor_.controls)
        if (slot && !in_frame_tree(slot)) slot = nullptr;
}

} // namespace VST::quendel
