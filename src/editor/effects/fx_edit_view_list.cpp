#include "editor/effects/fx_edit_view_list.h"

#include <vector>

#include "editor/core/scrolling_item_list.h"
#include "editor/effects/analog_clipper_module_edit_view.h"
#include "editor/effects/auto_compressor_module_edit_view.h"
#include "editor/effects/auto_filter_module_edit_view.h"
#include "editor/effects/auto_gain_limiter_module_edit_view.h"
#include "editor/effects/bit_reduction_module_edit_view.h"
#include "editor/effects/chorus_module_edit_view.h"
#include "editor/effects/compressor_module_edit_view.h"
#include "editor/effects/cut_filter_module_edit_view.h"
#include "editor/effects/delay_module_edit_view.h"
#include "editor/effects/doubler_module_edit_view.h"
#include "editor/effects/echo_module_edit_view.h"
#include "editor/effects/dual_distortion_module_edit_view.h"
#include "editor/effects/filter2_module_edit_view.h"
#include "editor/effects/filter_delay_module_edit_view.h"
#include "editor/effects/filter_follower_module_edit_view.h"
#include "editor/effects/filter_module_edit_view.h"
#include "editor/effects/flanger_module_edit_view.h"
#include "editor/effects/four_band_parametric_eq_module_edit_view.h"
#include "editor/effects/gate_module_edit_view.h"
#include "editor/effects/limiter_module_edit_view.h"
#include "editor/effects/lofi_module_edit_view.h"
#include "editor/effects/metalizer_module_edit_view.h"
#include "editor/effects/multi_mode_filter_module_edit_view.h"
#include "editor/effects/noise_reduction_module_edit_view.h"
#include "editor/effects/panorama_module_edit_view.h"
#include "editor/effects/phase_invert_module_edit_view.h"
#include "editor/effects/phaser_module_edit_view.h"
#include "editor/effects/pleatra_module_edit_view.h"
#include "editor/effects/pleatra_pro_module_edit_view.h"
#include "editor/effects/positioner_module_edit_view.h"
#include "editor/effects/reverb_one_module_edit_view.h"
#include "editor/effects/reverb_two_module_edit_view.h"
#include "editor/effects/ring_modulator_module_edit_view.h"
#include "editor/effects/rotary_module_edit_view.h"
#include "editor/effects/sample_delay_module_edit_view.h"
#include "editor/effects/saro_delay_module_edit_view.h"
#include "editor/effects/saro_reverb_one_module_edit_view.h"
#include "editor/effects/saro_volume_module_edit_view.h"
#include "editor/effects/sc_gate_module_edit_view.h"
#include "editor/effects/six_band_parametric_eq_module_edit_view.h"
#include "editor/effects/spread_module_edit_view.h"
#include "editor/effects/tremolo_module_edit_view.h"
#include "editor/effects/tube_distortion_module_edit_view.h"
#include "editor/effects/vibrato_module_edit_view.h"
#include "editor/effects/vintage_eq_module_edit_view.h"
#include "editor/effects/volume_module_edit_view.h"
#include "editor/effects/wah_wah_module_edit_view.h"
#include "editor/effects/xy_panorama_module_edit_view.h"
// The amplifier, cabinet and microphone panels.
#include "editor/effects/bass_preamp_module_edit_view.h"
#include "editor/effects/cabinet_module_edit_view.h"
#include "editor/effects/grovik_bass_distortion_module_edit_view.h"
#include "editor/effects/grovik_cab_sim_module_edit_view.h"
#include "editor/effects/grovik_cinderly_module_edit_view.h"
#include "editor/effects/grovik_dunmar_module_edit_view.h"
#include "editor/effects/grovik_fuzz_module_edit_view.h"
#include "editor/effects/grovik_guitar_amp_module_edit_view.h"
#include "editor/effects/grovik_sul_vera_module_edit_view.h"
#include "editor/effects/mic_module_edit_view.h"
// The meter and tool panels.
#include "editor/effects/calibration_module_edit_view.h"
#include "editor/effects/chromatic_tuner_module_edit_view.h"
#include "editor/effects/level_meter_module_edit_view.h"
#include "editor/effects/level_meter_pro_module_edit_view.h"
#include "editor/effects/metronome_module_edit_view.h"
#include "editor/effects/reference_tone_module_edit_view.h"
// The surround panels.
#include "editor/effects/lfe_filter_module_edit_view.h"
#include "editor/effects/surround_manager_module_edit_view.h"
#include "editor/effects/surround_panner_module_edit_view.h"
#include "editor/effects/vst_module_edit_view.h"

namespace VST::quendel {

void fx_view_release::operator()(module_fx_edit_view* view) const noexcept {
    if (view) view->forget();
}

// Slot s holds the background of the views whose row names s.
const std::array<uint32_t, fx_view_bitmaps::slot_count> fx_view_bitmap_numbers{
    48,  49,  51,  52,  58,  59,  60,  61,  62,  0,    // 0 to 9
    63,  64,  65,  66,  67,  53,  72,  71,  68,  69,   // 10 to 19
    77,  78,  74,  54,  50,  55,  73,  70,  75,  57,   // 20 to 29
    123, 76,  80,  81,  82,  0,   83,  87,  88,  89,   // 30 to 39
    90,  91,  99,  100, 101, 102, 103, 104, 105, 106,  // 40 to 49
    109, 110, 113, 114, 115, 116, 117, 118, 0,   0,    // 50 to 59
    29,  124, 125, 126, 127, 128, 129, 130, 131, 132,  // 60 to 69
    0,   0,   67,  0,                                  // 70 to 73
};

namespace {

constexpr fx_view_type_table make_type_table() {
    fx_view_type_table table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i].type = int32_t(i + 1);
    // Each view's row comes with its view.
    table[0] = {1, &filter_module_edit_view::create, 0, -1, fx_view_type_row::no_bitmap_c};
    table[1] = {2, &lofi_module_edit_view::create, 1, -1, fx_view_type_row::no_bitmap_c | fx_view_type_row::colour_5};
    table[2] = {3, &dual_distortion_module_edit_view::create, 2, -1, 0};
    table[3] = {4, &compressor_module_edit_view::create, 3, -1, 0};
    table[4] = {5, &six_band_parametric_eq_module_edit_view::create, 4, -1, 0};
    table[5] = {6, &vintage_eq_module_edit_view::create, 5, -1, 0};
    table[6] = {7, &low_cut_filter_module_edit_view::create, 6, -1, 0};
    table[7] = {8, &hi_cut_filter_module_edit_view::create, 7, -1, 0};
    table[8] = {9, &multi_mode_filter_module_edit_view::create, 8, -1, 0};
    table[10] = {11, &auto_compressor_module_edit_view::create, 10, -1, fx_view_type_row::no_address};
    table[11] = {12, &limiter_module_edit_view::create, 11, -1, fx_view_type_row::colour_3};
    table[12] = {13, &auto_gain_limiter_module_edit_view::create, 12, -1, fx_view_type_row::no_address | fx_view_type_row::colour_3};
    table[13] = {14, &gate_module_edit_view::create, 13, -1, fx_view_type_row::colour_3};
    table[14] = {15, &sc_gate_module_edit_view::create, 14, -1, fx_view_type_row::no_address};
    table[15] = {16, &analog_clipper_module_edit_view::create, 15, -1, fx_view_type_row::colour_3};
    table[16] = {17, &chorus_module_edit_view::create, 16, -1, 0};
    table[17] = {18, &flanger_module_edit_view::create, 17, -1, 0};
    table[18] = {19, &ring_modulator_module_edit_view::create, 67, -1, 0};
    table[19] = {20, &phaser_module_edit_view::create, 18, -1, 0};
    table[20] = {21, &rotary_module_edit_view::create, 63, -1, 0};
    table[21] = {22, &tube_distortion_module_edit_view::create, 19, -1, 0};
    table[26] = {27, &phase_invert_module_edit_view::create, 24, 42, fx_view_type_row::second_bitmap};
    table[27] = {28, &volume_module_edit_view::create, 25, -1, 0};
    table[28] = {29, &panorama_module_edit_view::create, 26, -1, 0};
    table[32] = {33, &bit_reduction_module_edit_view::create, 31, -1, fx_view_type_row::no_bitmap_c};
    table[33] = {34, &four_band_parametric_eq_module_edit_view::create, 32, -1, 0};
    table[34] = {35, &xy_panorama_module_edit_view::create, 33, -1, 0};
    // The convolution reverbs.
    table[35] = {36, &pleatra_module_edit_view::create, 34, -1, fx_view_type_row::file_services | fx_view_type_row::more_colour_1};
    table[36] = {37, &positioner_module_edit_view::create, 35, -1, fx_view_type_row::no_address};
    table[37] = {38, &filter_follower_module_edit_view::create, 36, -1, 0};
    table[38] = {39, &filter2_module_edit_view::create, 39, -1, fx_view_type_row::no_bitmap_c};
    table[39] = {40, &doubler_module_edit_view::create, 41, -1, 0};
    table[48] = {49, &pleatra_pro_module_edit_view::create, 51, -1, fx_view_type_row::file_services | fx_view_type_row::more_colour_1};
    table[57] = {58, &auto_filter_module_edit_view::create, 61, -1, 0};
    table[58] = {59, &noise_reduction_module_edit_view::create, 62, -1, 0};
    table[59] = {60, &metalizer_module_edit_view::create, 64, -1, 0};
    table[61] = {62, &spread_module_edit_view::create, 66, -1, 0};
    table[62] = {63, &tremolo_module_edit_view::create, 68, -1, fx_view_type_row::colour_3};
    table[63] = {64, &vibrato_module_edit_view::create, 69, -1, fx_view_type_row::colour_3};
    table[64] = {65, &wah_wah_module_edit_view::create, 40, -1, 0};
    // The amplifier, cabinet and microphone panels: the models' pictures as second bitmaps.
    table[45] = {46, &cabinet_module_edit_view::create, 46, 48, fx_view_type_row::second_bitmap};
    table[46] = {47, &mic_module_edit_view::create, 47, 49, fx_view_type_row::second_bitmap};
    table[49] = {50, &bass_preamp_module_edit_view::create, 52, 53, fx_view_type_row::second_bitmap};
    table[65] = {66, &grovik_fuzz_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    table[66] = {67, &grovik_sul_vera_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    table[67] = {68, &grovik_dunmar_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    table[68] = {69, &grovik_cinderly_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    table[69] = {70, &grovik_bass_distortion_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    table[70] = {71, &grovik_guitar_amp_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    table[71] = {72, &grovik_cab_sim_module_edit_view::create, 72, -1, fx_view_type_row::colour_5};
    // The delay and reverb panels, and the sibling product's volume, delay and reverb.
    table[22] = {23, &delay_module_edit_view::create, 20, 21, fx_view_type_row::second_bitmap | fx_view_type_row::colour_5};
    table[23] = {24, &filter_delay_module_edit_view::create, 37, 38, fx_view_type_row::second_bitmap | fx_view_type_row::colour_5};
    table[24] = {25, &echo_module_edit_view::create, 22, -1, 0};
    table[25] = {26, &sample_delay_module_edit_view::create, 23, 43, fx_view_type_row::second_bitmap};
    table[29] = {30, &reverb_two_module_edit_view::create, 28, -1, 0};
    table[30] = {31, &reverb_one_module_edit_view::create, 27, -1, 0};
    table[40] = {41, &saro_volume_module_edit_view::create, 25, -1, 0};
    table[41] = {42, &saro_delay_module_edit_view::create, 20, 21, fx_view_type_row::second_bitmap};
    table[42] = {43, &saro_reverb_one_module_edit_view::create, 27, -1, 0};
    // The meter and tool panels.
    table[31] = {32, &level_meter_module_edit_view::create, 29, -1, fx_view_type_row::colour_3};
    table[43] = {44, &calibration_module_edit_view::create, 44, -1, fx_view_type_row::no_bitmap_c | fx_view_type_row::colour_3 | fx_view_type_row::colour_5};
    table[44] = {45, &metronome_module_edit_view::create, 45, -1, fx_view_type_row::no_bitmap_c | fx_view_type_row::colour_5};
    table[50] = {51, &reference_tone_module_edit_view::create, 54, -1, fx_view_type_row::no_bitmap_c | fx_view_type_row::colour_3 | fx_view_type_row::colour_5};
    table[55] = {56, &level_meter_pro_module_edit_view::create, 30, -1, fx_view_type_row::colour_3};
    table[60] = {61, &chromatic_tuner_module_edit_view::create, 65, -1, fx_view_type_row::colour_3};
    // The surround panels.
    table[47] = {48, &surround_manager_module_edit_view::create, 50, 50, fx_view_type_row::second_bitmap | fx_view_type_row::colour_5};
    table[51] = {52, &surround_panner_module_edit_view::create, 55, -1, 0};
    table[52] = {53, &lfe_filter_module_edit_view::create, 56, -1, 0};
    table[53] = {54, &satellites_filter_module_edit_view::create, 57, -1, 0};
    table[56] = {57, &vst_module_edit_view::create, 60, -1, 0};
    return table;
}

} // namespace

const fx_view_type_table fx_view_types = make_type_table();

fx_view_setup fx_view_args::base(int32_t open_height) const {
    fx_view_setup s;
    s.module = module;
    s.chain_node = chain_node;
    s.size = view_rect;
    s.listener = listener;
    s.engine = engine;
    s.background = background;
    s.header = header;
    s.font_name = font_name;
    // Values and menu texts are written in colour 1, at rest and while pressed or typed: the
    // second colour is a ground colour, too dark for text on the views' looks.
    s.colour_a = colour_1;
    s.colour_b = colour_1;
    s.automation_menu = automation_menu;
    s.open_height = open_height;
    s.address = address;
    s.menu_flag = menu_flag;
    s.chain = chain;
    return s;
}

fx_edit_view_list::fx_edit_view_list(const fx_view_context& context) : context_(context) {}

fx_edit_view_list::~fx_edit_view_list() {
    modules_ = nullptr;
    clear();
}

CBitmap* fx_edit_view_list::slot_bitmap(int32_t slot) const {
    if (slot < 0 || std::size_t(slot) >= fx_view_bitmaps::slot_count || !context_.bitmaps.cache) return nullptr;
    const uint32_t number = context_.bitmaps.numbers[std::size_t(slot)];
    return number == 0 ? nullptr : context_.bitmaps.cache->get(number);
}

fx_view_args fx_edit_view_list::args_for(const fx_view_type_row& row, dsp::sampler::dsp_fx_chain::module_node* node,
                                         const automation_item& address, uint8_t flag) const {
    fx_view_args a;
    a.module = node->get();
    a.chain_node = node;
    a.chain = modules_;
    a.view_rect = context_.view_rect;
    a.listener = context_.listener;
    a.background = slot_bitmap(row.slot);
    if (row.extras & fx_view_type_row::second_bitmap) a.second_background = slot_bitmap(row.second_slot);
    a.header = context_.header_bitmap;
    a.bitmap_b = context_.bitmap_b;
    if (!(row.extras & fx_view_type_row::no_bitmap_c)) a.bitmap_c = context_.bitmap_c;
    a.font_name = context_.font_name;
    a.colour_2 = context_.colour_2;
    a.colour_1 = context_.colour_1;
    if (row.extras & fx_view_type_row::colour_3) a.colour_3 = context_.colour_3;
    a.colour_4 = context_.colour_4;
    if (row.extras & fx_view_type_row::colour_5) a.colour_5 = context_.colour_5;
    a.automation_menu = context_.automation_menu;
    a.preset_context = context_.preset_context;
    a.engine = context_.automation;
    a.sampler = context_.engine;
    if (!(row.extras & fx_view_type_row::no_address)) {
        a.address = address;
        for (std::size_t i = 3; i < 6; ++i) a.colour_values[i] = context_.colour_values[i];
    }
    a.menu_flag = flag;
    if (row.extras & fx_view_type_row::file_services) {
        a.file_services = context_.file_services;
        for (std::size_t i = 0; i < 3; ++i) a.colour_values[i] = context_.colour_values[i];
    }
    if (row.extras & fx_view_type_row::more_colour_1) a.more_colour_1 = context_.more_colour_values[0];
    return a;
}

void fx_edit_view_list::build(dsp::sampler::dsp_fx_chain* chain, const automation_item& address, uint8_t flag) {
    if (!views_.empty()) {
        modules_ = nullptr;
        clear();
    }
    modules_ = chain;
    built_count_ = 0;
    if (!chain) return;
    std::vector<dsp::sampler::dsp_fx_chain::module_node*> nodes;
    built_count_ = chain->collect_nodes(nodes);
    for (dsp::sampler::dsp_fx_chain::module_node* node : nodes) {
        const int32_t type = node->get()->get_type_id();
        if (type < 1 || std::size_t(type) > table_->size()) continue;
        const fx_view_type_row& row = (*table_)[std::size_t(type - 1)];
        if (!row.create) continue;
        // Held until a node owns it, so that nothing half-built stays behind an error.
        fx_view_holder view(row.create(args_for(row, node, address, flag)));
        // A module that gives a type but is not of its class gets no view.
        if (!view) continue;
        view->setParentFrame(frame_);
        view->setParentView(parent_view_);
        views_.push_back(std::move(view));
    }
}

void fx_edit_view_list::clear() {
    while (!views_.empty()) views_.erase(views_.begin());
}

void fx_edit_view_list::set_parent_frame(platform::gui::CFrame* frame) {
    frame_ = frame;
    for (module_fx_edit_view& v : views_) v.setParentFrame(frame);
}

void fx_edit_view_list::set_parent_view(CView* view) {
    parent_view_ = view;
    for (module_fx_edit_view& v : views_) v.setParentView(view);
}

void fx_edit_view_list::update_all(CDrawContext* context) {
    for (module_fx_edit_view& v : views_) v.update(context);
}

void fx_edit_view_list::refresh_all() {
    for (module_fx_edit_view& v : views_) v.update_controls();
}

int32_t fx_edit_view_list::total_height() const { return int32_t(stacked_height(views_)); }

int32_t fx_edit_view_list::current_height() const {
    int64_t total = 1;
    for (const module_fx_edit_view& v : views_) total += v.getHeight();
    return int32_t(total);
}

fx_view_nodes::iterator fx_edit_view_list::find_view_at(const CPoint& where) {
    for (auto it = views_.begin(); it != views_.end(); ++it)
        if (it->hitTest(where, -1)) return it;
    return views_.end();
}

void fx_edit_view_list::stack_views(CCoord y) { stack_items(views_, y); }

int32_t fx_edit_view_list::count_selected() const {
    int32_t n = 0;
    for (const module_fx_edit_view& v : views_)
        if (v.is_selected()) ++n;
    return n;
}

void fx_edit_view_list::deselect_all() {
    if (modules_) modules_->deselect_all();
}

} // namespace VST::quendel
