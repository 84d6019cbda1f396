#include "fx/core/dsp_fx_chain.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_types.h"

namespace dsp::sampler {

dsp_fx_chain::dsp_fx_chain() = default;

dsp_fx_chain::~dsp_fx_chain() = default; // the list deletes every module, kept ones too

// ---- building ----

dsp_fx_chain::settings dsp_fx_chain::prepare(module_list& incoming) {
    const settings s = [this] {
        lock_type hold(lock_);
        return settings{sample_rate_, channel_info_};
    }();
    for (dsp_fx_module& m : incoming) {
        m.set_sample_rate(s.sample_rate);
        m.set_channel_info(s.channel_info);
    }
    return s;
}

void dsp_fx_chain::settle_locked(module_list& incoming, const settings& applied) {
    if (applied.sample_rate == sample_rate_ && applied.channel_info == channel_info_) return;
    for (dsp_fx_module& m : incoming) {
        m.set_sample_rate(sample_rate_);
        m.set_channel_info(channel_info_);
    }
}

int32_t dsp_fx_chain::link(module_list& incoming, bool new_ids, bool new_names) {
    const settings applied = prepare(incoming);
    lock_type hold(lock_);
    settle_locked(incoming, applied);
    int32_t last_id = 0;
    bool linked = false;
    while (!incoming.empty()) {
        dsp_fx_module& m = incoming.front();
        if (new_ids) m.set_id(next_id_locked());
        if (new_names) m.set_instance_name(make_instance_name_locked(m.get_type_id()));
        last_id = m.get_id();
        modules_.splice(modules_.end(), incoming, incoming.begin());
        linked = true;
    }
    if (linked) count_structure_change_locked();
    count_.store(modules_.size(), std::memory_order_release);
    return last_id;
}

int32_t dsp_fx_chain::add_module(std::unique_ptr<dsp_fx_module> module) {
    module_list incoming;
    incoming.push_back(std::move(module));
    return link(incoming, true, true);
}

void dsp_fx_chain::append_module(std::unique_ptr<dsp_fx_module> module) {
    module_list incoming;
    incoming.push_back(std::move(module));
    link(incoming, false, false);
}

void dsp_fx_chain::append_chain(dsp_fx_chain& other) {
    if (&other == this) return;
    module_list incoming;
    {
        // Never both locks at once: two chains appending to each other cannot deadlock.
        lock_type hold(other.lock_);
        if (!other.modules_.empty()) other.count_structure_change_locked();
        incoming.splice(incoming.end(), other.modules_);
        other.count_.store(0, std::memory_order_release);
    }
    link(incoming, true, true);
}

int32_t dsp_fx_chain::next_id_locked() noexcept {
    // Skips ids in use (a loaded chunk may hold modules above its stored counter) and never
    // runs past the top of the range a damaged chunk may have stored.
    for (;;) {
        id_counter_ = id_counter_ < INT_MAX && id_counter_ >= 0 ? id_counter_ + 1 : 1;
        if (!find_locked(id_counter_)) return id_counter_;
    }
}

std::string dsp_fx_chain::make_instance_name(int32_t type_id) {
    lock_type hold(lock_);
    return make_instance_name_locked(type_id);
}

namespace {

// The number an instance name carries from its second character on, read as atoi would
// (leading blanks, a sign, digits); 0 for a name shorter than two characters.
long long instance_number(const std::string& name) {
    if (name.size() < 2) return 0;
    const long long n = std::strtoll(name.c_str() + 1, nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return n;
}

} // namespace

std::string dsp_fx_chain::make_instance_name_locked(int32_t type_id) const {
    long long highest = 0;
    bool first = true;
    for (const dsp_fx_module& m : modules_) {
        if (m.get_type_id() != type_id) continue;
        const long long n = instance_number(m.get_instance_name());
        if (first || n > highest) highest = n;
        first = false;
    }
    std::string name(1, ' ');
    name += std::to_string(highest + 1);
    return name;
}

// ---- removing ----

template <class Pick>
void dsp_fx_chain::take_out_locked(module_list& out, Pick pick) {
    bool taken = false;
    for (auto it = modules_.begin(); it != modules_.end();) {
        auto next = it;
        ++next;
        if (pick(*it)) {
            out.splice(out.end(), modules_, it);
            taken = true;
        }
        it = next;
    }
    if (taken) count_structure_change_locked();
    count_.store(modules_.size(), std::memory_order_release);
    // A refresh may be inside one of them: it outlives the refresh.
    if (state_readers_ > 0) retired_.splice(retired_.end(), out);
}

void dsp_fx_chain::clear() {
    module_list removed;
    {
        lock_type hold(lock_);
        take_out_locked(removed, [](const dsp_fx_module& m) { return !m.is_kept(); });
    }
    // removed goes out of scope here, after the lock: destructors never hold up a block.
}

void dsp_fx_chain::remove_selected() {
    module_list removed;
    {
        lock_type hold(lock_);
        take_out_locked(removed, [](const dsp_fx_module& m) { return m.is_selected() && !m.is_kept(); });
    }
}

// ---- order ----

dsp_fx_chain::module_list::iterator dsp_fx_chain::position_locked(int32_t id) noexcept {
    for (auto it = modules_.begin(); it != modules_.end(); ++it)
        if (it->get_id() == id) return it;
    return modules_.end();
}

dsp_fx_chain::move_outcome dsp_fx_chain::move_module(int32_t id, int32_t other_id, bool after) {
    move_outcome outcome;
    lock_type hold(lock_);
    outcome.count_before = outcome.count_after = structure_count_.load(std::memory_order_relaxed);
    if (id == other_id) return outcome;
    const auto moving = position_locked(id);
    auto target = position_locked(other_id);
    if (moving == modules_.end() || target == modules_.end()) return outcome;
    outcome.moved = true;
    if (after) ++target;
    // Already in place: the order stays, and so do the pointers into it.
    auto following = moving;
    ++following;
    if (target == moving || target == following) return outcome;
    modules_.splice(target, modules_, moving);
    count_structure_change_locked();
    outcome.count_after = structure_count_.load(std::memory_order_relaxed);
    return outcome;
}

bool dsp_fx_chain::move_before(int32_t id, int32_t before_id) { return move_module(id, before_id, false).moved; }

bool dsp_fx_chain::move_after(int32_t id, int32_t after_id) { return move_module(id, after_id, true).moved; }

// ---- lookup ----

dsp_fx_module* dsp_fx_chain::find_locked(int32_t id) noexcept {
    const auto it = position_locked(id);
    return it == modules_.end() ? nullptr : &*it;
}

dsp_fx_module* dsp_fx_chain::find_named_locked(std::string_view display_name) noexcept {
    for (dsp_fx_module& m : modules_) {
        const std::string_view name = m.get_name();
        const std::string& instance = m.get_instance_name();
        if (display_name.size() == name.size() + instance.size() && display_name.substr(0, name.size()) == name &&
            display_name.substr(name.size()) == instance)
            return &m;
    }
    return nullptr;
}

// ---- selection ----

void dsp_fx_chain::deselect_all() {
    lock_type hold(lock_);
    for (dsp_fx_module& m : modules_) m.set_flag(fx_selected, false);
}

bool dsp_fx_chain::has_selection() {
    lock_type hold(lock_);
    for (const dsp_fx_module& m : modules_)
        if (m.is_selected()) return true;
    return false;
}

// ---- settings ----

void dsp_fx_chain::set_channel_info(const audio_channel_info& info) {
    lock_type hold(lock_);
    channel_info_ = info;
    for (dsp_fx_module& m : modules_) m.set_channel_info(info);
}

void dsp_fx_chain::set_sample_rate(float sample_rate) {
    lock_type hold(lock_);
    sample_rate_ = sample_rate;
    for (dsp_fx_module& m : modules_) m.set_sample_rate(sample_rate);
}

float dsp_fx_chain::get_sample_rate() {
    lock_type hold(lock_);
    return sample_rate_;
}

audio_channel_info dsp_fx_chain::get_channel_info() {
    lock_type hold(lock_);
    return channel_info_;
}

std::string dsp_fx_chain::get_name() {
    lock_type hold(lock_);
    return name_;
}

void dsp_fx_chain::set_name(const std::string& name) {
    std::string copy = name; // allocate before taking the lock
    lock_type hold(lock_);
    name_.swap(copy);
}

int32_t dsp_fx_chain::get_id_counter() {
    lock_type hold(lock_);
    return id_counter_;
}

std::size_t dsp_fx_chain::size() {
    lock_type hold(lock_);
    return modules_.size();
}

uint64_t dsp_fx_chain::collect_nodes(std::vector<module_node*>& nodes) {
    for (;;) {
        nodes.clear();
        // A module linked between sizing and locking sends us round again.
        nodes.reserve(count_.load(std::memory_order_acquire) + 4);
        lock_type hold(lock_);
        if (modules_.size() > nodes.capacity()) continue;
        for (auto it = modules_.begin(); it != modules_.end(); ++it) nodes.push_back(it.node());
        return structure_count_.load(std::memory_order_relaxed);
    }
}

// ---- processing ----

void dsp_fx_chain::process(float* const* channels, uint32_t frames, render_buffers& ctx) {
    lock_type hold(lock_);
    for (dsp_fx_module& m : modules_) {
        if (m.is_bypassed())
            m.process_bypassed(frames, ctx);
        else
            m.process_replacing(channels, frames, ctx);
    }
}

void dsp_fx_chain::process_bypassed_all(uint32_t frames, render_buffers& ctx) {
    lock_type hold(lock_);
    for (dsp_fx_module& m : modules_) m.process_bypassed(frames, ctx);
}

void dsp_fx_chain::reset_all() {
    lock_type hold(lock_);
    for (dsp_fx_module& m : modules_) m.reset();
}

bool dsp_fx_chain::has_active_module() {
    lock_type hold(lock_);
    for (const dsp_fx_module& m : modules_)
        if (!m.is_bypassed()) return true;
    return false;
}

// ---- parameters ----

float dsp_fx_chain::get_module_parameter(int32_t id, int32_t index) {
    lock_type hold(lock_);
    const dsp_fx_module* m = find_locked(id);
    if (!m) return -1.0f;
    if (index == -1) return m->is_bypassed() ? 1.0f : 0.0f;
    return m->get_parameter(index);
}

void dsp_fx_chain::set_module_parameter(int32_t id, int32_t index, float value) {
    lock_type hold(lock_);
    dsp_fx_module* m = find_locked(id);
    if (!m) return;
    if (index == -1)
        m->set_bypass_value(value);
    else
        m->set_parameter(index, value);
}

bool dsp_fx_chain::has_module_parameter(int32_t id, int32_t index) {
    lock_type hold(lock_);
    const dsp_fx_module* m = find_locked(id);
    return m && index < m->get_parameter_count();
}

void dsp_fx_chain::add_module_modifier(int32_t id, int32_t index,
                                       std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    {
        lock_type hold(lock_);
        if (dsp_fx_module* m = find_locked(id)) {
            m->add_modifier(index, std::move(modifier));
            return;
        }
    }
    // No module has the id: the modulator is destroyed here, outside the lock.
}

void dsp_fx_chain::clear_all_modifiers() {
    lock_type hold(lock_);
    for (dsp_fx_module& m : modules_) m.clear_modifiers();
}

// ---- persistence ----

namespace {

constexpr uint32_t mfxc_tag = chunks::make_tag("mfxc");
constexpr uint32_t header = uint32_t(chunks::raw_chunk_header::header_size);

// Why a module chunk gave no module, for the log.
std::string skip_reason(const chunks::chunk& c) {
    const fx_chunk_header h = peek_fx_chunk(c);
    const fx_type_info* type = find_fx_type(h.type_id);
    std::string what = "effect chunk of type id " + std::to_string(h.type_id);
    if (type) what += std::string(" (") + type->name + ")";
    if (!h.has_identity) return what + " skipped: it is too short to hold a module";
    if (type && h.state_version > type->highest_state_version)
        return what + " skipped: its state version " + std::to_string(h.state_version) +
               " is newer than this version reads (" + std::to_string(type->highest_state_version) + ")";
    return what + " skipped: its type could not read it";
}

} // namespace

uint64_t dsp_fx_chain::chunk_size_locked(bool selected_only) const {
    uint64_t size = header_size + chunks::string_chunk::framed_size(name_);
    for (const dsp_fx_module& m : modules_)
        if (!selected_only || m.is_selected()) size += m.get_chunk_size();
    return size;
}

bool dsp_fx_chain::save_locked(void* buffer, uint32_t capacity, bool selected_only) const {
    const uint64_t size = chunk_size_locked(selected_only);
    if (size > capacity) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, header_size);
    uint32_t count = 0;
    uint8_t* p = out + header_size;
    for (const dsp_fx_module& m : modules_) {
        if (selected_only && !m.is_selected()) continue;
        const uint32_t n = m.get_chunk_size();
        if (!m.save_chunk(p, n)) return false;
        p += n;
        ++count;
    }
    chunks::string_chunk::write_framed(p, 0, name_);
    chunks::store_tag(out, mfxc_tag);
    chunks::write_be32(out + 4, uint32_t(size - header));
    chunks::write_be32(out + 8, chunk_version);
    chunks::write_be32(out + 12, count);
    chunks::write_be32(out + 16, uint32_t(id_counter_));
    return true;
}

void dsp_fx_chain::refresh_saved_states() {
    std::vector<const dsp_fx_module*> reading;
    for (;;) {
        // A module linked between sizing and locking sends us round again.
        reading.reserve(count_.load(std::memory_order_acquire) + 4);
        lock_type hold(lock_);
        if (modules_.size() > reading.capacity()) continue;
        for (const dsp_fx_module& m : modules_) reading.push_back(&m);
        ++state_readers_;
        break;
    }
    for (const dsp_fx_module* m : reading) m->refresh_saved_state();
    module_list gone;
    {
        lock_type hold(lock_);
        if (--state_readers_ == 0) gone.splice(gone.end(), retired_);
    }
    // gone is destroyed here, outside the lock.
}

// Sizes and writing happen under one hold of the lock, so no module can come or go between
// measuring the chunk and writing it.
uint32_t dsp_fx_chain::chunk_size(bool selected_only) {
    refresh_saved_states();
    lock_type hold(lock_);
    const uint64_t size = chunk_size_locked(selected_only);
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

bool dsp_fx_chain::save(void* buffer, uint32_t capacity, bool selected_only) {
    lock_type hold(lock_);
    return save_locked(buffer, capacity, selected_only);
}

uint32_t dsp_fx_chain::get_chunk_size() { return chunk_size(false); }
bool dsp_fx_chain::save_chunk(void* buffer, uint32_t capacity) { return save(buffer, capacity, false); }
uint32_t dsp_fx_chain::get_selected_chunk_size() { return chunk_size(true); }
bool dsp_fx_chain::save_selected_chunk(void* buffer, uint32_t capacity) { return save(buffer, capacity, true); }

void dsp_fx_chain::load_chunk(const chunks::chunk& chunk, const fx_load_context& context) {
    const uint8_t* payload = chunk.get_bytes();
    const uint64_t size = chunk.get_size();
    // Version and id counter sit at offsets 8 and 16 of the whole chunk.
    if (chunk.get_tag() != mfxc_tag || size < 12 || chunks::read_be32(payload) != chunk_version) return;
    const int32_t stored_counter = int32_t(chunks::read_be32(payload + 8));

    // Everything that allocates or reads happens here, without the lock.
    module_list incoming;
    std::optional<std::string> stored_name;
    const uint64_t modules_at = header_size - header;
    if (size >= modules_at + header) {
        chunks::chunk_parser parser(new memory::child_data_reference(chunk.get_data(), modules_at, size - modules_at));
        for (auto it = parser.begin(); !it.at_end(); ++it) {
            const chunks::chunk& sub = *it;
            if (sub.get_tag() == chunks::string_chunk::tag) {
                if (sub.get_size() < 8 || chunks::read_be32(sub.get_bytes() + 4) > sub.get_size() - 8) continue;
                const chunks::string_chunk text(sub);
                if (text.get_leading_word() == 0 && !text.get_text_view().empty()) stored_name = text.get_text();
            } else if (sub.get_tag() == dfxm_tag && peek_fx_chunk(sub).container_version == fx_container_version) {
                if (std::unique_ptr<dsp_fx_module> m = create_fx_module(sub, context))
                    incoming.push_back(std::move(m));
                else
                    err::log("dsp_fx_chain::load_chunk: " + skip_reason(sub), err::runtime_error_log_level,
                             err::runtime_error_log_targets);
            }
        }
    }
    {
        lock_type hold(lock_);
        id_counter_ = stored_counter;
        if (stored_name) name_.swap(*stored_name);
    }
    // Loaded modules keep their stored ids and always get fresh names.
    link(incoming, false, true);
}

} // namespace dsp::sampler

namespace dsp::sampler {

bool dsp_fx_chain::load_module_chunk(int32_t id, const chunks::chunk& chunk, const fx_load_context& context) {
    if (chunk.get_tag() != dfxm_tag) return false;
    // Read and built without the lock; destroyed after it.
    std::unique_ptr<dsp_fx_module> loaded = create_fx_module(chunk, context);
    if (!loaded) return false;
    lock_type hold(lock_);
    dsp_fx_module* target = find_locked(id);
    if (target == nullptr || target->get_type_id() != loaded->get_type_id() || !target->take_settings(*loaded))
        return false;
    // Its view reads it again at the next idle, whoever loaded it.
    target->set_changed();
    return true;
}

} // namespace dsp::sampler
