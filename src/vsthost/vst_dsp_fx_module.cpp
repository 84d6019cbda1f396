#include "vsthost/vst_dsp_fx_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "audio/cache/audio_sample_source.h"
#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/fx_chunk.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t k_fxb_tag = chunks::make_tag("CcnK");
constexpr uint32_t k_strn_tag = chunks::make_tag("strn");
constexpr uint32_t k_kind_name = 0;
constexpr uint32_t k_kind_url = 1;

using guard = std::lock_guard<platform::sys::spin_lock>;

bool on_audio_thread() noexcept { return ::audio::audio_thread_scope::active(); }

// Instances a thread may still be inside: kept for the life of the process, never called,
// closed or destroyed again (their library stays loaded with them).
void abandon(std::unique_ptr<obl_oberlune_plugin> plugin) noexcept {
    static std::mutex lock;
    static auto* kept = new std::vector<std::unique_ptr<obl_oberlune_plugin>>;
    try {
        std::lock_guard<std::mutex> hold(lock);
        kept->push_back(std::move(plugin));
    } catch (...) {
        static_cast<void>(plugin.release());
    }
}

uint32_t be32(const std::string& bytes, std::size_t at) {
    return chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
} // namespace

bool obl_oberlune_plugin::size_window(int32_t width, int32_t height) {
    if (gui_) gui_->resize(*this, width, height);
    return true;
}

void vst_dsp_fx_module::runtime::size_buffers(int32_t block_channels) {
    const std::size_t ins = std::size_t(std::max({inputs, block_channels, 2}));
    const std::size_t outs = std::size_t(std::max({outputs, block_channels, 2}));
    if (in.size() < ins) in.resize(ins, std::vector<float>(max_block, 0.0f));
    if (out.size() < outs) out.resize(outs, std::vector<float>(max_block, 0.0f));
    in_pointers.resize(in.size());
    out_pointers.resize(out.size());
    for (std::size_t i = 0; i < in.size(); ++i) in_pointers[i] = in[i].data();
    for (std::size_t i = 0; i < out.size(); ++i) out_pointers[i] = out[i].data();
}

vst_dsp_fx_module::vst_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                     vst::vst_master* master, vst::vst_library_pool* list, obl_gui_vst_fx_gui* gui,
                                     int32_t unique_id, int32_t stored_value, const std::string& display_name,
                                     const std::string& state_bytes)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), master_(master), stored_value_(stored_value),
      list_(list), gui_(gui), view_(std::make_shared<const panel_view>()),
      calls_(std::make_unique<vst::vst_call_thread>()) {
    // The VstEvents record: count, reserved word, then one pointer per event and a last null.
    events_.assign(2 + midi_capacity + 1, 0);
    attach(unique_id, display_name, state_bytes);
}

vst_dsp_fx_module::~vst_dsp_fx_module() {
    if (is_unresponsive() && (calls_->is_held() || slot_lock_.is_locked())) {
        // A thread is still inside the plug-in: it is left alive, never called or closed again.
        abandon(std::move(plugin_));
        return;
    }
    if (plugin_ && gui_) {
        try {
            gui_->close(*plugin_);
        } catch (...) {
        }
    }
}

// ---- attaching ----

// ---- calls from the editor's side ----

void vst_dsp_fx_module::mark_unresponsive(const char* what) const noexcept {
    if (unresponsive_.exchange(true, std::memory_order_acq_rel)) return;
    try {
        err::log("vst fx: \"" + copy_record().display_name + "\" did not answer " + what + " within " +
                     std::to_string(call_bound_.count()) + " ms; the slot is unresponsive and passes audio unchanged",
                 err::log_level_error, err::log_file_and_console);
    } catch (...) {
        // Nothing left to say it with.
    }
}

bool vst_dsp_fx_module::lock_for_editor() const {
    if (is_unresponsive()) return false;
    if (slot_lock_.try_lock()) return true;
    const auto until = std::chrono::steady_clock::now() + call_bound_;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (slot_lock_.try_lock()) return true;
    }
    // Whoever holds it is inside the plug-in and does not come back.
    mark_unresponsive("to the slot lock");
    return false;
}

template <class F>
bool vst_dsp_fx_module::call_plugin(F&& f) const {
    if (is_unresponsive() || !plugin_) return false;
    std::unique_lock<std::mutex> one_call(call_lock_, std::try_to_lock);
    const auto until = std::chrono::steady_clock::now() + call_bound_;
    while (!one_call.owns_lock() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        one_call.try_lock();
    }
    if (!one_call.owns_lock()) {
        // The call before ours is still inside the plug-in after a whole bound.
        mark_unresponsive("a call before this one");
        return false;
    }
    if (is_unresponsive()) return false;
    obl_oberlune_plugin* plugin = plugin_.get();
    if (calls_->run([plugin, f]() mutable { f(*plugin); }, call_bound_)) return true;
    mark_unresponsive("a call");
    return false;
}

void vst_dsp_fx_module::queue_parameter(int32_t index, float value) noexcept {
    guard hold(parameter_lock_);
    for (std::size_t i = 0; i < queued_parameters_; ++i) {
        if (parameters_[i].index == index) {
            parameters_[i].value = value;
            return;
        }
    }
    if (queued_parameters_ == parameter_capacity) {
        dropped_parameters_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    parameters_[queued_parameters_++] = {index, value};
}

bool vst_dsp_fx_module::find_queued(int32_t index, float& value) const noexcept {
    guard hold(parameter_lock_);
    for (std::size_t i = 0; i < queued_parameters_; ++i) {
        if (parameters_[i].index == index) {
            value = parameters_[i].value;
            return true;
        }
    }
    return false;
}

void vst_dsp_fx_module::apply_queued_parameters() noexcept {
    std::array<queued_parameter, parameter_capacity> taken;
    std::size_t count;
    {
        guard hold(parameter_lock_);
        count = queued_parameters_;
        std::copy_n(parameters_.begin(), count, taken.begin());
        queued_parameters_ = 0;
    }
    if (count == 0 || !plugin_) return;
    AEffect* e = plugin_->get_effect();
    if (!e->setParameter) return;
    for (std::size_t i = 0; i < count; ++i)
        if (taken[i].index >= 0 && taken[i].index < e->numParams) e->setParameter(e, taken[i].index, taken[i].value);
}

vst_dsp_fx_module::record vst_dsp_fx_module::copy_record() const {
    // The room is made outside the lock, which a chunk's writer takes under the chain's.
    record copy;
    for (;;) {
        std::size_t name_size, state_size;
        {
            std::lock_guard<std::mutex> hold(record_lock_);
            name_size = display_name_.size();
            state_size = state_bytes_.size();
        }
        copy.display_name.reserve(name_size);
        copy.state_bytes.reserve(state_size);
        std::lock_guard<std::mutex> hold(record_lock_);
        if (display_name_.size() > copy.display_name.capacity() || state_bytes_.size() > copy.state_bytes.capacity())
            continue;
        copy.unique_id = unique_id_;
        copy.display_name.assign(display_name_);
        copy.state_bytes.assign(state_bytes_);
        return copy;
    }
}

void vst_dsp_fx_module::install(runtime& r) {
    if (!lock_for_editor()) return; // the new plug-in goes with r
    auto view = std::make_shared<panel_view>();
    view->display_name = copy_record().display_name;
    {
        guard hold(slot_lock_, std::adopt_lock);
        plugin_.swap(r.plugin);
        std::swap(output_, r.output);
        std::swap(inputs_, r.inputs);
        std::swap(outputs_, r.outputs);
        in_.swap(r.in);
        out_.swap(r.out);
        in_pointers_.swap(r.in_pointers);
        out_pointers_.swap(r.out_pointers);
        accepts_midi_.store(output_.get_layout_id() >= 0, std::memory_order_relaxed);
        instrument_.store(plugin_ && (plugin_->get_effect()->flags & effFlagsIsSynth) != 0,
                          std::memory_order_relaxed);
        view->output = output_;
        view->identity = plugin_.get();
    }
    publish(std::move(view));
}

void vst_dsp_fx_module::publish(std::shared_ptr<const panel_view> view) noexcept {
    {
        guard hold(view_lock_);
        view_.swap(view);
    }
    // The view replaced goes here, outside the lock.
}

std::shared_ptr<const vst_dsp_fx_module::panel_view> vst_dsp_fx_module::get_panel_view() const {
    guard hold(view_lock_);
    return view_;
}

void vst_dsp_fx_module::attach(int32_t unique_id, const std::string& display_name, const std::string& state_bytes) {
    if (is_unresponsive()) {
        // A plug-in that never came back stays alive where it hangs; the slot starts afresh.
        std::lock_guard<std::mutex> editor(editor_lock_);
        if (calls_->is_held() || slot_lock_.is_locked()) abandon(std::move(plugin_));
        calls_ = std::make_unique<vst::vst_call_thread>();
        if (slot_lock_.is_locked()) return; // the audio thread is inside it: nothing can be swapped
        unresponsive_.store(false, std::memory_order_release);
    }
    std::string name = display_name;

    runtime next;
    std::optional<err::runtime_error> failure;
    if (unique_id != 0) {
        try {
            if (!list_ || !master_) throw err::runtime_error("vst plugin not found/avail!");
            vst::vst_library& library = list_->find(unique_id);
            try {
                next.plugin = std::make_unique<obl_oberlune_plugin>(library, *master_, gui_);
            } catch (...) {
                library.release();
                throw;
            }
            library.release(); // the instance holds its own reference
            AEffect* e = next.plugin->get_effect();
            if (!(e->flags & effFlagsHasEditor)) throw err::runtime_error("this vst plugin has no custom editor!");
            if (e->numInputs < 0 || e->numOutputs < 0 || e->numInputs > max_plugin_channels ||
                e->numOutputs > max_plugin_channels)
                throw err::runtime_error("this vst plugin has too many channels!");
            next.inputs = e->numInputs;
            next.outputs = e->numOutputs;
            next.plugin->dispatch(effSetProgram, 0, 0);
            next.plugin->dispatch(effSetSampleRate, 0, 0, nullptr, get_sample_rate());
            next.plugin->dispatch(effSetBlockSize, 0, intptr_t(max_block));
            next.plugin->dispatch(effMainsChanged, 0, 1);
        } catch (const err::runtime_error& error) {
            next.plugin.reset();
            failure = error;
        } catch (const std::exception& error) {
            next.plugin.reset();
            failure = err::runtime_error(error.what());
        }
    }
    if (next.plugin) {
        if (name.empty()) next.plugin->get_effect_name(name);
        if (name.empty()) next.plugin->get_product_string(name);
        if (!state_bytes.empty()) next.plugin->set_state(state_bytes.data(), state_bytes.size());
        next.output = negotiate(*next.plugin, get_channel_info()).value_or(audio_channel_info(-1, 0));
    } else if (unique_id != 0 && name.empty()) {
        name = "unknown";
    }
    next.size_buffers(get_channel_info().get_channel_count());
    {
        // The old editor window goes first; the editor's side opens none in between.
        std::lock_guard<std::mutex> editor(editor_lock_);
        if (plugin_ && gui_) {
            try {
                gui_->close(*plugin_);
            } catch (...) {
            }
        }
        {
            record stored{unique_id, name, state_bytes};
            std::lock_guard<std::mutex> hold(record_lock_);
            unique_id_ = stored.unique_id;
            display_name_.swap(stored.display_name);
            state_bytes_.swap(stored.state_bytes);
        } // the old name and state go here, outside the lock
        install(next);
    }
    next.plugin.reset(); // the old instance, no longer reachable from the audio thread or the editor
    // Every attach is news for the panel: another plug-in, another name, none at all.
    set_changed();
    if (failure && state_bytes.empty()) throw *failure;
}

vst_dsp_fx_module& vst_dsp_fx_module::operator=(const vst_dsp_fx_module& other) {
    dsp_fx_module::operator=(other);
    master_ = other.master_;
    list_ = other.list_;
    gui_ = other.gui_;
    stored_value_ = other.stored_value_;
    const record theirs = other.copy_record();
    attach(theirs.unique_id, theirs.display_name, theirs.state_bytes);
    return *this;
}

// ---- channel configurations ----

std::optional<audio_channel_info> vst_dsp_fx_module::negotiate(obl_oberlune_plugin& plugin,
                                                               const audio_channel_info& input) {
    AEffect* e = plugin.get_effect();
    if (e->flags & effFlagsIsSynth) {
        VstPinProperties pin{};
        if (plugin.dispatch(effGetOutputProperties, 0, 0, &pin) != 0) {
            if (pin.flags & kVstPinUseSpeaker) return audio_channel_info::layout_of_vst_arrangement(pin.arrangementType);
            return audio_channel_info(pin.flags & kVstPinIsStereo ? 1 : 0);
        }
        if (e->numOutputs == 2) return audio_channel_info(1);
        if (e->numOutputs == 1) return audio_channel_info(0);
        return audio_channel_info(-1, 0);
    }
    const int32_t hosted = audio_channel_info::hosted_layout_of(input.get_layout_id());
    const int32_t type = audio_channel_info::vst_arrangement_of(input.get_layout_id());
    // Without a layout to host in, the configuration stays as it was.
    if (hosted < 0 || type == kSpeakerArrEmpty) return std::nullopt;
    vst_speaker_arrangement_storage storage{};
    if (!build_vst_arrangement(type, storage)) return std::nullopt;
    if (plugin.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&storage.record), &storage.record) == 1)
        return audio_channel_info(hosted);
    switch (audio_channel_info::channels_of_layout(hosted)) {
    case 1: return audio_channel_info(e->flags & effFlagsCanMono ? 0 : 1);
    case 2: return audio_channel_info(1);
    default: return audio_channel_info(-1, 0);
    }
}

void vst_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    dsp_fx_module::set_channel_info(info);
    if (!lock_for_editor()) return;
    auto view = std::make_shared<panel_view>(*get_panel_view());
    {
        guard hold(slot_lock_, std::adopt_lock);
        runtime sizes;
        sizes.inputs = inputs_;
        sizes.outputs = outputs_;
        sizes.in.swap(in_);
        sizes.out.swap(out_);
        sizes.size_buffers(info.get_channel_count());
        in_.swap(sizes.in);
        out_.swap(sizes.out);
        in_pointers_.swap(sizes.in_pointers);
        out_pointers_.swap(sizes.out_pointers);
        auto negotiated = std::make_shared<std::optional<audio_channel_info>>();
        if (call_plugin([negotiated, info](obl_oberlune_plugin& p) { *negotiated = negotiate(p, info); }) &&
            *negotiated)
            output_ = **negotiated;
        accepts_midi_.store(output_.get_layout_id() >= 0, std::memory_order_relaxed);
        view->output = output_;
        view->identity = plugin_.get();
    }
    publish(std::move(view));
}

void vst_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    if (!lock_for_editor()) return;
    guard hold(slot_lock_, std::adopt_lock);
    call_plugin([rate](obl_oberlune_plugin& p) { p.dispatch(effSetSampleRate, 0, 0, nullptr, rate); });
}

void vst_dsp_fx_module::reset() {
    // The layer resets a section's chain on the audio thread when the section stops processing
    // (every effect bypassed): the plug-in's suspend and resume run on the call thread, which
    // that thread cannot wait for. The plug-in keeps its state there, as a host's bypass does.
    if (on_audio_thread()) return;
    if (!lock_for_editor()) return;
    guard hold(slot_lock_, std::adopt_lock);
    call_plugin([](obl_oberlune_plugin& p) {
        p.dispatch(effMainsChanged, 0, 0);
        p.dispatch(effSetBlockSize, 0, intptr_t(max_block));
        p.dispatch(effMainsChanged, 0, 1);
    });
}

// ---- processing ----

void vst_dsp_fx_module::queue_midi(const midi::midi_message& message) {
    if (!accepts_midi_.load(std::memory_order_relaxed)) return;
    guard hold(midi_lock_);
    if (queued_ == midi_capacity) {
        dropped_midi_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Behind every message due at the same frame or earlier.
    std::size_t at = queued_;
    while (at > 0 && queue_[at - 1].offset > message.offset) {
        queue_[at] = queue_[at - 1];
        --at;
    }
    queue_[at] = message;
    ++queued_;
}

void vst_dsp_fx_module::send_midi(uint32_t from, uint32_t to) {
    auto* list = reinterpret_cast<VstEvents*>(events_.data());
    VstEvent** slots = VstEventSlots(list);
    int32_t count = 0;
    for (std::size_t i = 0; i < block_count_; ++i) {
        const midi::midi_message& m = block_midi_[i];
        // Messages due before the block start at its first frame, those past it at its last piece.
        const int64_t at = std::max<int64_t>(m.offset, 0);
        if (at < int64_t(from) || (at >= int64_t(to) && to != UINT32_MAX)) continue;
        VstMidiEvent& e = event_records_[std::size_t(count)];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = 24;
        e.deltaFrames = int32_t(at - int64_t(from));
        for (int b = 0; b < 3; ++b) e.midiData[b] = static_cast<char>(m.data[b]);
        slots[count++] = reinterpret_cast<VstEvent*>(&e);
    }
    if (count == 0) return;
    slots[count] = nullptr;
    list->numEvents = count;
    list->reserved = 0;
    plugin_->dispatch(effProcessEvents, 0, 0, list);
}

void vst_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    // A plug-in that hangs elsewhere is never called again; a swap in progress: this block
    // passes unchanged.
    if (is_unresponsive()) return;
    std::unique_lock<platform::sys::spin_lock> hold(slot_lock_, std::try_to_lock);
    if (!hold.owns_lock() || !plugin_ || output_.get_layout_id() < 0) return;
    apply_queued_parameters();
    {
        guard midi(midi_lock_);
        std::copy_n(queue_.begin(), queued_, block_midi_.begin());
        block_count_ = queued_;
        queued_ = 0;
    }
    try {
        for (uint32_t done = 0; done < frames; done += max_block) {
            const uint32_t n = std::min(max_block, frames - done);
            send_midi(done, done + n >= frames ? UINT32_MAX : done + n);
            run_piece(channels, done, n);
        }
    } catch (...) {
        // A failing plug-in ends the block; what it has not written keeps its input.
    }
    block_count_ = 0;
}

void vst_dsp_fx_module::run_piece(float* const* channels, uint32_t offset, uint32_t n) {
    const audio_channel_info& input = get_channel_info();
    const int32_t in_layout = input.get_layout_id();
    const int32_t in_count = input.get_channel_count();
    const int32_t out_layout = output_.get_layout_id();
    const int32_t out_count = output_.get_channel_count();
    for (auto& c : in_) std::fill_n(c.data(), n, 0.0f);
    // Outputs a plug-in leaves unwritten show its input, as in place they would.
    auto run = [&] {
        for (std::size_t c = 0; c < out_.size(); ++c)
            std::copy_n(c < in_.size() ? in_[c].data() : out_[c].data(), n, out_[c].data());
        plugin_->process_replacing(in_pointers_.data(), out_pointers_.data(), int32_t(n));
    };
    auto block = [&](int32_t c) { return channels[c] + offset; };

    if (in_layout == 1 && out_layout == 0) {
        for (uint32_t i = 0; i < n; ++i) in_[0][i] = (block(0)[i] + block(1)[i]) * 0.5f;
        run();
        std::copy_n(out_[0].data(), n, block(0));
        std::copy_n(out_[0].data(), n, block(1));
        return;
    }
    if (in_layout == 0 && out_layout == 1) {
        std::copy_n(block(0), n, in_[0].data());
        std::copy_n(block(0), n, in_[1].data());
        run();
        for (uint32_t i = 0; i < n; ++i) block(0)[i] = (out_[0][i] + out_[1][i]) * 0.5f;
        return;
    }
    for (int32_t i = 0; i < out_count && i < int32_t(in_.size()); ++i) {
        const int32_t src = audio_channel_info::routed_channel(in_layout, out_layout, i);
        if (src >= 0 && src < in_count) std::copy_n(block(src), n, in_[std::size_t(i)].data());
    }
    run();
    const bool instrument = (plugin_->get_effect()->flags & effFlagsIsSynth) != 0;
    for (int32_t c = 0; c < in_count; ++c) {
        const int32_t i = audio_channel_info::routed_channel(out_layout, in_layout, c);
        if (i >= 0 && i < out_count && i < int32_t(out_.size())) std::copy_n(out_[std::size_t(i)].data(), n, block(c));
        else if (instrument) std::fill_n(block(c), n, 0.0f);
    }
}

// ---- parameters and the editor ----

int32_t vst_dsp_fx_module::get_parameter_count() const {
    if (on_audio_thread() ? !slot_lock_.try_lock() : !lock_for_editor()) return 0;
    guard hold(slot_lock_, std::adopt_lock);
    return plugin_ ? plugin_->get_effect()->numParams : 0;
}

float vst_dsp_fx_module::get_parameter(int32_t index) const {
    float value = 0.0f;
    // A value still queued is the one the plug-in will have.
    if (find_queued(index, value)) return value;
    if (on_audio_thread() ? !slot_lock_.try_lock() : !lock_for_editor()) return 0.0f;
    guard hold(slot_lock_, std::adopt_lock);
    if (!plugin_ || index < 0 || index >= plugin_->get_effect()->numParams) return 0.0f;
    if (on_audio_thread()) {
        AEffect* e = plugin_->get_effect();
        return e->getParameter ? e->getParameter(e, index) : 0.0f;
    }
    auto read = std::make_shared<float>(0.0f);
    call_plugin([read, index](obl_oberlune_plugin& p) {
        AEffect* e = p.get_effect();
        if (e->getParameter) *read = e->getParameter(e, index);
    });
    return *read;
}

void vst_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (on_audio_thread()) {
        // Never waits: a slot lock held elsewhere (a reset, a swap) queues the value.
        std::unique_lock<platform::sys::spin_lock> hold(slot_lock_, std::try_to_lock);
        if (!hold.owns_lock() || is_unresponsive()) {
            queue_parameter(index, value);
        } else if (plugin_ && index >= 0 && index < plugin_->get_effect()->numParams) {
            apply_queued_parameters();
            AEffect* e = plugin_->get_effect();
            if (e->setParameter) e->setParameter(e, index, value);
        }
    } else if (lock_for_editor()) {
        guard hold(slot_lock_, std::adopt_lock);
        if (plugin_ && index >= 0 && index < plugin_->get_effect()->numParams) {
            float queued = 0.0f;
            if (find_queued(index, queued)) queue_parameter(index, value); // newest wins, in order
            else
                call_plugin([index, value](obl_oberlune_plugin& p) {
                    AEffect* e = p.get_effect();
                    if (e->setParameter) e->setParameter(e, index, value);
                });
        }
    }
    set_changed();
}

const char* vst_dsp_fx_module::get_parameter_name(int32_t index) const {
    // The name lives in a per-thread buffer: the caller reads it before asking again.
    thread_local std::string name;
    name.clear();
    if (on_audio_thread() || !lock_for_editor()) return name.c_str();
    guard hold(slot_lock_, std::adopt_lock);
    if (!plugin_ || index < 0 || index >= plugin_->get_effect()->numParams) return name.c_str();
    auto read = std::make_shared<std::string>();
    if (call_plugin([read, index](obl_oberlune_plugin& p) { p.get_parameter_name(index, *read); })) name = *read;
    return name.c_str();
}

int32_t vst_dsp_fx_module::get_output_count() const {
    if (on_audio_thread() ? !slot_lock_.try_lock() : !lock_for_editor()) return 0;
    guard hold(slot_lock_, std::adopt_lock);
    return plugin_ ? plugin_->get_effect()->numOutputs : 0;
}

void vst_dsp_fx_module::open_plugin_editor() {
    std::lock_guard<std::mutex> editor(editor_lock_);
    if (plugin_ && gui_ && !is_unresponsive()) gui_->open(*plugin_);
}

void vst_dsp_fx_module::close_plugin_editor() {
    std::lock_guard<std::mutex> editor(editor_lock_);
    if (plugin_ && gui_ && !is_unresponsive()) gui_->close(*plugin_);
}

bool vst_dsp_fx_module::is_plugin_editor_open() const {
    const std::shared_ptr<const panel_view> view = get_panel_view();
    return gui_ && view->identity && gui_->is_open(view->identity);
}

// ---- the chunk ----

void vst_dsp_fx_module::refresh_saved_state() const noexcept {
    // An empty slot has no state to ask for (the published view says so without the slot lock).
    if (!get_panel_view()->identity) return;
    try {
        auto bank = std::make_shared<std::string>();
        bool read = false;
        {
            std::lock_guard<std::mutex> editor(editor_lock_);
            read = call_plugin([bank](obl_oberlune_plugin& p) { p.get_state(*bank); }) && !bank->empty();
        }
        if (!read) return;
        std::lock_guard<std::mutex> hold(record_lock_);
        state_bytes_.swap(*bank); // the old bytes go with bank, outside the lock
    } catch (...) {
        // No room for the bytes: the chunk keeps those read before.
    }
}

uint32_t vst_dsp_fx_module::get_chunk_size() const {
    std::lock_guard<std::mutex> hold(record_lock_);
    return uint32_t(192 + display_name_.size() + state_bytes_.size() + get_preset_url().size());
}

// Under the chain's lock: the record is written out under its own lock, never copied.
bool vst_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    std::lock_guard<std::mutex> hold(record_lock_);
    const uint32_t size = uint32_t(192 + display_name_.size() + state_bytes_.size() + get_preset_url().size());
    if (capacity < size) return false;
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    std::memset(chunk + record_size, 0, size - record_size);
    dfxm::put_word(chunk, dfxm::size_offset, size - 8);
    dfxm::put_int(chunk, 96, unique_id_);
    dfxm::put_int(chunk, 100, stored_value_);
    uint8_t* at = chunk + record_size;
    at += chunks::string_chunk::write_framed(at, k_kind_name, display_name_);
    std::memcpy(at, state_bytes_.data(), state_bytes_.size());
    at += state_bytes_.size();
    chunks::string_chunk::write_framed(at, k_kind_url, get_preset_url());
    return true;
}

std::unique_ptr<vst_dsp_fx_module> vst_dsp_fx_module::create_from_chunk(vst::vst_master* master,
                                                                        vst::vst_library_pool* list,
                                                                        obl_gui_vst_fx_gui* gui,
                                                                        const chunks::chunk& chunk) {
    if (peek_fx_chunk(chunk).type_id != type_id) return nullptr;
    std::optional<fx_chunk_reader> r;
    // The sub-chunks are walked here: the URL is the kind-1 one, not any "strn".
    if (fx_chunk_reader::read(chunk, record_size, state_version, r, dfxm_tag, UINT64_MAX) !=
        fx_chunk_reader::result::ok)
        return nullptr;
    const uint64_t end = r->get_chunk_size();
    std::string name, state, url;
    for (uint64_t at = record_size; at + 8 <= end;) {
        const std::string head = r->text_at(at, 8);
        const uint32_t tag = chunks::load_tag(reinterpret_cast<const uint8_t*>(head.data()));
        const uint64_t size = be32(head, 4);
        if (tag == k_fxb_tag) {
            // An FXB running past the end counts as no state.
            if (at + size + 8 <= end) state = r->text_at(at, size + 8);
            at += size + 8;
            continue;
        }
        if (at + 8 + size > end) break;
        if (tag == k_strn_tag && size >= 8) {
            const std::string words = r->text_at(at + 8, 8);
            const uint32_t kind = be32(words, 0);
            const uint64_t length = be32(words, 4);
            if (length <= size - 8) {
                if (kind == k_kind_name) name = r->text_at(at + 16, length);
                else if (kind == k_kind_url) url = r->text_at(at + 16, length);
            }
        }
        at += 8 + size;
    }
    auto m = std::make_unique<vst_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), master, list, gui, 0,
                                                 r->int_at(100), name, "");
    // A stored slot is kept whatever its plug-in does: the project must not lose it.
    try {
        m->attach(r->int_at(96), name, state);
    } catch (const err::exception&) {
    }
    m->set_preset_url(url);
    return m;
}

void vst_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<vst_dsp_fx_module> loaded = create_from_chunk(master_, list_, gui_, chunk);
    if (!loaded) return;
    loaded->copy_identity(*this);
    try {
        *this = *loaded;
    } catch (const err::exception&) {
        // Restoring keeps the stored plug-in id, name and state even when the plug-in fails.
    }
    set_preset_url(loaded->get_preset_url());
}

} // namespace dsp::sampler
