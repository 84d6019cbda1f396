#pragma once
// The effect list's views: one view per module of an insert chain, in chain order, made by the
// view factory from the module's effect type, together with everything a view is built from
// (the construction context). The list owns its views; its nodes come from one pool shared by
// every list.
//
// The views keep module and chain node pointers, which hold only while the chain's structure
// stays as it was when they were built: the list keeps the chain's structure count it built
// from (built_count), and its owner rebuilds when the chain's count moved on. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/item_list.h"
#include "controls/bitmap_cache.h"
#include "editor/effects/module_fx_edit_view.h"

class sampler_engine;

namespace VST::quendel {

// Views are counted references of the toolkit: a node lets go of its view by forgetting it, so
// that a view whose own handler is running when the list is rebuilt lives until it returns.
struct fx_view_release {
    void operator()(module_fx_edit_view* view) const noexcept;
};
using fx_view_holder = std::unique_ptr<module_fx_edit_view, fx_view_release>;
using fx_view_node = Container::item_node<module_fx_edit_view, fx_view_holder>;
using fx_view_nodes = Container::item_list_ex<module_fx_edit_view, fx_view_node>;

// The editor's bitmaps of the effect views: the cache and one bitmap number per table slot.
struct fx_view_bitmaps {
    static constexpr std::size_t slot_count = 74;
    VST::Controls::bitmap_cache* cache = nullptr;
    std::array<uint32_t, slot_count> numbers{};
};
// The numbers the editor's builders fill in (0: the slot is not used).
extern const std::array<uint32_t, fx_view_bitmaps::slot_count> fx_view_bitmap_numbers;

// The construction context, in its order. Values that no view of the type table reads yet stay
// at their defaults until the view that reads them comes.
struct fx_view_context {
    CRect view_rect{0, 0, 306, 18};
    VST::Controls::CVSTControlListener* listener = nullptr;
    fx_view_bitmaps bitmaps;
    CBitmap* header_bitmap = nullptr;  // bitmap 44
    CColor colour_1, colour_2, colour_3;
    std::string font_name = "DAZEvorAderizezu";
    // Handed to the views' preset menus.
    void* preset_context = nullptr;
    CColor colour_4, colour_5;
    automation_options_ex* automation_menu = nullptr;
    CBitmap* bitmap_b = nullptr;  // bitmap 45, the knob strip
    CBitmap* bitmap_c = nullptr;  // bitmap 47, the second knob strip
    std::array<void*, 3> file_services{};
    std::array<CColor, 6> colour_values{};
    sampler_engine* engine = nullptr;
    // The automation of the engine, through which the views' controls read and write.
    automation_access* automation = nullptr;
    std::array<CColor, 2> more_colour_values{};
};

// What the factory hands a view's constructor: the module, its node and the context's values
// the view's row passes (the others left empty).
struct fx_view_args {
    dsp::sampler::dsp_fx_module* module = nullptr;
    dsp::sampler::dsp_fx_chain::module_node* chain_node = nullptr;
    dsp::sampler::dsp_fx_chain* chain = nullptr;
    CRect view_rect;
    VST::Controls::CVSTControlListener* listener = nullptr;
    CBitmap* background = nullptr;
    CBitmap* second_background = nullptr;
    CBitmap* header = nullptr;
    CBitmap* bitmap_b = nullptr;
    CBitmap* bitmap_c = nullptr;
    std::string font_name;
    CColor colour_2, colour_1, colour_3, colour_4, colour_5;
    automation_options_ex* automation_menu = nullptr;
    void* preset_context = nullptr;
    automation_access* engine = nullptr;
    sampler_engine* sampler = nullptr;
    std::array<CColor, 6> colour_values{};
    automation_item address;
    uint8_t menu_flag = 0;
    // The settings, file access and audio pools, and the first of the context's last two
    // colours, for the rows that pass them.
    std::array<void*, 3> file_services{};
    CColor more_colour_1;

    // The base's inputs for a view of this open height.
    fx_view_setup base(int32_t open_height) const;
};

using fx_view_creator = module_fx_edit_view* (*)(const fx_view_args& args);

// One row of the type table: the view of an effect type and what it is built from.
struct fx_view_type_row {
    // What the row passes beyond the common arguments, or leaves out of them.
    enum extra : uint32_t {
        no_bitmap_c = 0x1,
        no_address = 0x2,  // an all-zero address record and no colour values 4 to 6
        colour_3 = 0x4,
        colour_5 = 0x8,
        second_bitmap = 0x10,
        // The convolution reverbs: all three file services, the first three colour values and
        // the first of the last two.
        file_services = 0x20,
        more_colour_1 = 0x40,
    };
    int32_t type = 0;
    fx_view_creator create = nullptr;  // none: modules of the type get no view
    int32_t slot = -1;
    int32_t second_slot = -1;
    uint32_t extras = 0;
};
inline constexpr std::size_t fx_view_type_count = 72;
using fx_view_type_table = std::array<fx_view_type_row, fx_view_type_count>;
// Row t - 1 for effect type t.
extern const fx_view_type_table fx_view_types;

class fx_edit_view_list {
public:
    explicit fx_edit_view_list(const fx_view_context& context);
    ~fx_edit_view_list();
    fx_edit_view_list(const fx_edit_view_list&) = delete;
    fx_edit_view_list& operator=(const fx_edit_view_list&) = delete;

    // The factory: the old views go, then one view per module whose type has a view, in
    // chain order, each given the frame and the parent view. A view constructor that throws
    // leaves the views made before it in the list and the error goes to the caller.
    void build(dsp::sampler::dsp_fx_chain* chain, const automation_item& address, uint8_t flag);
    void clear();
    void set_parent_frame(platform::gui::CFrame* frame);
    void set_parent_view(CView* view);
    void update_all(CDrawContext* context);
    void refresh_all();
    // 1 + the views' heights as their fold states give them, and as they are.
    int32_t total_height() const;
    int32_t current_height() const;
    // The first view whose hit test holds the point, or end().
    fx_view_nodes::iterator find_view_at(const CPoint& where);
    // Top to bottom from y, in list order; left and right stay.
    void stack_views(CCoord y);
    int32_t count_selected() const;
    // Through the chain: every module of it.
    void deselect_all();

    fx_view_nodes& views() { return views_; }
    const fx_view_nodes& views() const { return views_; }
    bool empty() const { return views_.empty(); }
    dsp::sampler::dsp_fx_chain* get_modules() const { return modules_; }
    // The chain's structure count the views were built from.
    uint64_t get_built_count() const { return built_count_; }
    // After a move the list made in the chain and mirrored in its own nodes.
    void set_built_count(uint64_t count) { built_count_ = count; }
    const fx_view_context& get_context() const { return context_; }
    platform::gui::CFrame* get_frame() const { return frame_; }

    // The table the factory reads; tests give their own.
    void use_type_table(const fx_view_type_table* table) { table_ = table ? table : &fx_view_types; }

private:
    fx_view_args args_for(const fx_view_type_row& row, dsp::sampler::dsp_fx_chain::module_node* node,
                          const automation_item& address, uint8_t flag) const;
    CBitmap* slot_bitmap(int32_t slot) const;

    fx_view_context context_;
    platform::gui::CFrame* frame_ = nullptr;
    CView* parent_view_ = nullptr;
    dsp::sampler::dsp_fx_chain* modules_ = nullptr;
    fx_view_nodes views_;
    uint64_t built_count_ = 0;
    const fx_view_type_table* table_ = &fx_view_types;
};

} // namespace VST::quendel
