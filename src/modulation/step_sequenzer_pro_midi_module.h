#pragma once
// The step sequencer pro (type 9, "Step Sequenzer Pro"): the arranger with a step grid for its
// editor. It plays, follows chords and stores exactly as the arranger does; its chunk adds the
// group size as the word at offset 430. Step count and grid live only while the module does:
// every load starts them afresh (16 steps, an empty grid).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "modulation/arranger_dsp_module.h"

namespace dsp::sampler {

class step_sequenzer_pro_midi_module final : public arranger_dsp_module {
public:
    static constexpr int32_t type_id = module_step_sequencer_pro;
    static constexpr int32_t grid_cells = 128;
    // The pattern key of note 48 in the mode "single".
    static constexpr int32_t pattern_key = single_slot_base + 48;

    step_sequenzer_pro_midi_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                   media_synchronization* clock, int32_t start_mode,
                                   const arranger_settings& settings, int32_t mode, int32_t key, int32_t options,
                                   int32_t group_size);
    step_sequenzer_pro_midi_module& operator=(const step_sequenzer_pro_midi_module& other);

    // The rack's add menu: "STEP SEQ PRO #n", flags 10, mode "single", group size 16.
    static std::unique_ptr<step_sequenzer_pro_midi_module>
    create_for_rack(int32_t number, media_synchronization* clock, const arranger_settings& layer_settings);
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "Step Sequenzer Pro"; }

    int32_t get_step_count() const noexcept { return step_count_.get(); }
    void set_step_count(int32_t count) noexcept { step_count_.set(count); }
    int32_t get_group_size() const noexcept { return group_size_.get(); }
    void set_group_size(int32_t size) noexcept { group_size_.set(size); }
    int32_t get_cell(int32_t i) const noexcept { return i >= 0 && i < grid_cells ? grid_[std::size_t(i)].load() : 0; }
    void set_cell(int32_t i, int32_t value) noexcept {
        if (i >= 0 && i < grid_cells) grid_[std::size_t(i)] = value;
    }
    uint8_t get_marker() const noexcept { return marker_; }

protected:
    int32_t reserved_word() const noexcept override { return group_size_.get(); }
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    values::integer<1, 64> step_count_{16};
    std::array<shared_field<int32_t>, grid_cells> grid_{};
    values::integer<1, 16> group_size_;
    uint8_t marker_ = 1;
};

} // namespace dsp::sampler
