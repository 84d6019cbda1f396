#pragma once
// The insert-effect chain of a section, layer or mixer channel: effect modules in order,
// processing one block in place one after the other. The chain names its modules (" 1",
// " 2", ... per type), hands out their ids and keeps their sample rate and channel layout in
// step with its own.
//
// Threads: the audio thread holds the chain's spin lock for a whole pass. Every other
// operation that reads or changes the list, a module's identity or its parameters takes the
// lock too, and keeps its hold short: modules are built, sized and destroyed outside it and
// only linked or unlinked under it, so a block never waits for an allocation or a destructor.
// The lock is not re-entrant: call no chain operation from a module.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/item_list.h"
#include "base/chunks/chunk.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "sys/spin_lock.h"

namespace dsp::sampler {

class render_buffers;

class dsp_fx_chain {
public:
    using module_list = Container::owning_list<dsp_fx_module>;
    using module_node = module_list::node_type;

    dsp_fx_chain();
    dsp_fx_chain(const dsp_fx_chain&) = delete;
    dsp_fx_chain& operator=(const dsp_fx_chain&) = delete;
    ~dsp_fx_chain();

    // ---- building ----
    // Gives the module the next id, the chain's rate and layout and a fresh instance name,
    // and appends it. Returns the id.
    int32_t add_module(std::unique_ptr<dsp_fx_module> module);
    // Appends with the chain's rate and layout; id and instance name stay as they are.
    void append_module(std::unique_ptr<dsp_fx_module> module);
    // Moves every module of other, in order, to the end of this chain with new ids and names.
    void append_chain(dsp_fx_chain& other);
    // " N": one more than the highest number in the instance names of this type's modules.
    std::string make_instance_name(int32_t type_id);

    // ---- removing: kept modules stay ----
    void clear();
    void remove_selected();

    // ---- order: nothing changes when an id is missing or both are the same ----
    // True when the module stands there now.
    bool move_before(int32_t id, int32_t before_id);
    bool move_after(int32_t id, int32_t after_id);
    // The same, with the structure count just before and just after, both read under the lock:
    // a holder of node pointers that kept count_before mirrors the move and keeps count_after.
    struct move_outcome {
        bool moved = false;
        uint64_t count_before = 0;
        uint64_t count_after = 0;
    };
    move_outcome move_module(int32_t id, int32_t other_id, bool after);

    // ---- lookup: operation(dsp_fx_module&) on the module, under the lock ----
    // No pointer leaves the lock: another thread may remove the module as soon as it is let
    // go. False, with nothing run, when no module matches. Keep the operation short and call
    // no chain operation from it.
    template <class Operation>
    bool find_by_id(int32_t id, Operation&& operation) {
        lock_type hold(lock_);
        dsp_fx_module* found = find_locked(id);
        if (found != nullptr) operation(*found);
        return found != nullptr;
    }
    // The display name is the type's name followed by the instance name ("compressor 2").
    template <class Operation>
    bool find_by_display_name(std::string_view display_name, Operation&& operation) {
        lock_type hold(lock_);
        dsp_fx_module* found = find_named_locked(display_name);
        if (found != nullptr) operation(*found);
        return found != nullptr;
    }

    // ---- selection ----
    void deselect_all();
    bool has_selection();

    // ---- settings ----
    void set_channel_info(const audio_channel_info& info);
    void set_sample_rate(float sample_rate);
    float get_sample_rate();
    audio_channel_info get_channel_info();
    std::string get_name();
    void set_name(const std::string& name);
    int32_t get_id_counter();

    // ---- processing (audio thread) ----
    void process(float* const* channels, uint32_t frames, render_buffers& ctx);
    void process_bypassed_all(uint32_t frames, render_buffers& ctx);
    void reset_all();
    bool has_active_module();

    // ---- parameters by module id; index -1 is the bypass switch ----
    // -1.0 when no module has the id.
    float get_module_parameter(int32_t id, int32_t index);
    void set_module_parameter(int32_t id, int32_t index, float value);
    bool has_module_parameter(int32_t id, int32_t index);
    // The modulator is dropped when no module has the id.
    void add_module_modifier(int32_t id, int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier);
    void clear_all_modifiers();

    // ---- persistence: the 'mfxc' chunk ----
    //    0 tag 'mfxc'   4 chunk size - 8   8 version 1000   12 number of module chunks
    //   16 id counter  20..63 zero        64 the modules' 'dfxm' chunks in list order
    //   then a 'strn' chunk with the chain's name
    // The sizes first bring every module's saved state up to date (refresh_saved_states).
    uint32_t get_chunk_size();
    // False, with nothing written, when capacity is below the size.
    bool save_chunk(void* buffer, uint32_t capacity);
    // The same holding only the selected modules: how effect presets save a selection.
    uint32_t get_selected_chunk_size();
    bool save_selected_chunk(void* buffer, uint32_t capacity);
    // Every module reads the state it keeps outside itself (a hosted plug-in's, which may take
    // any time) without the lock, so that no block waits for it: a module taken out of the
    // chain meanwhile is destroyed only once every such reading is over.
    void refresh_saved_states();
    // Appends the stored modules, built outside the lock and then linked in. They keep their
    // stored ids and get fresh instance names; the id counter and the name become the stored
    // ones. A chunk of another tag or version changes nothing; a module chunk that cannot be
    // read is skipped with a log line and the rest loads.
    void load_chunk(const chunks::chunk& chunk, const fx_load_context& context);
    // A preset into the module with this id: a temporary module is read from the 'dfxm' chunk
    // outside the lock, the module takes its settings under it (take_settings), and the
    // temporary is destroyed after it. False, with nothing changed, when no module has the id,
    // the chunk is of another type or refused, or the type cannot take settings.
    bool load_module_chunk(int32_t id, const chunks::chunk& chunk, const fx_load_context& context);

    static constexpr uint32_t chunk_version = 1000;
    static constexpr uint32_t header_size = 64;

    // ---- inspection under the lock, for the insert list and tests ----
    std::size_t size();
    // Counts every change of the list (a module linked, unlinked or moved), under the lock:
    // whoever keeps a module or node pointer outside the lock compares it with the count it
    // took them at, and takes them again when it moved.
    uint64_t get_structure_count() const noexcept { return structure_count_.load(std::memory_order_acquire); }
    // The nodes in order, and the structure count they are valid for, read under one hold of
    // the lock; the vector is sized outside it.
    uint64_t collect_nodes(std::vector<module_node*>& nodes);
    // Without the lock, for a block that skips an empty chain: a module linked meanwhile is
    // processed from the next block on.
    bool is_empty() const noexcept { return count_.load(std::memory_order_acquire) == 0; }
    // f(dsp_fx_module&) for every module in order, under the lock: keep it short and call no
    // chain operation from it.
    template <class F>
    void for_each_module(F&& f) {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        for (dsp_fx_module& m : modules_) f(m);
    }

private:
    using lock_type = platform::sys::scoped_lock<platform::sys::spin_lock>;

    dsp_fx_module* find_locked(int32_t id) noexcept;
    dsp_fx_module* find_named_locked(std::string_view display_name) noexcept;
    int32_t next_id_locked() noexcept;
    module_list::iterator position_locked(int32_t id) noexcept;
    std::string make_instance_name_locked(int32_t type_id) const;
    struct settings {
        float sample_rate;
        audio_channel_info channel_info;
    };
    // Gives modules waiting in `incoming` the chain's rate and layout outside the lock; the
    // caller links them under it and calls settle_locked for a change that came in between.
    settings prepare(module_list& incoming);
    void settle_locked(module_list& incoming, const settings& applied);
    // Moves the modules of incoming to the end, with new ids and names where asked; returns
    // the last id.
    int32_t link(module_list& incoming, bool new_ids, bool new_names);
    // Moves the modules the predicate picks out of the list; the caller destroys them after
    // releasing the lock.
    template <class Pick>
    void take_out_locked(module_list& out, Pick pick);
    void count_structure_change_locked() noexcept {
        structure_count_.store(structure_count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    uint32_t chunk_size(bool selected_only);
    bool save(void* buffer, uint32_t capacity, bool selected_only);
    uint64_t chunk_size_locked(bool selected_only) const;
    bool save_locked(void* buffer, uint32_t capacity, bool selected_only) const;

    module_list modules_;
    // Under the lock: the refreshes reading modules outside it, and the modules taken out
    // meanwhile, which the last of them destroys.
    uint32_t state_readers_ = 0;
    module_list retired_;
    // modules_.size(), stored under the lock after every change of the list.
    std::atomic<std::size_t> count_{0};
    std::atomic<uint64_t> structure_count_{0};
    float sample_rate_ = dsp_fx_module::default_sample_rate;
    int32_t id_counter_ = 0;
    platform::sys::spin_lock lock_;
    audio_channel_info channel_info_{1};
    std::string name_;
};

} // namespace dsp::sampler
