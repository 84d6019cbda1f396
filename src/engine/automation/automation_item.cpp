#include "engine/automation/automation_item.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "voice/sampler_mappings.h"

namespace dsp::sampler {

namespace {

float clamp01(float x) noexcept {
    if (!(x > 0.0f)) return 0.0f; // also not-a-number
    return x > 1.0f ? 1.0f : x;
}

bool valid_source(int32_t kind, int32_t number) noexcept {
    return kind >= 0 && kind < automation_item::source_kinds && number >= 0 && number < automation_item::source_count;
}

} // namespace

bool automation_item::same_target(const automation_item& other) const noexcept {
    return target_type == other.target_type && section_id == other.section_id && address == other.address &&
           group_id == other.group_id && parameter == other.parameter;
}

float automation_item::apply_curve(float x, float amount, bool symmetric) noexcept {
    if (amount < 0.0f) return std::pow(x, 1.0f - amount);
    if (amount > 0.0f) return symmetric ? 1.0f - std::pow(1.0f - x, 1.0f + amount) : std::pow(x, 1.0f / (1.0f + amount));
    return x;
}

float automation_item::invert_curve(float u, float amount, bool symmetric) noexcept {
    if (amount < 0.0f) return std::pow(u, 1.0f / (1.0f - amount));
    if (amount > 0.0f) return symmetric ? 1.0f - std::pow(1.0f - u, 1.0f / (1.0f + amount)) : std::pow(u, 1.0f + amount);
    return u;
}

float automation_item::map_forward(float x) const noexcept {
    if (has_flag(flag_invert)) x = 1.0f - x;
    const float c = apply_curve(clamp01(x), curve, has_flag(flag_symmetric_curve));
    if (has_flag(flag_no_range_scaling)) return std::clamp(c, std::min(minimum, maximum), std::max(minimum, maximum));
    return minimum + (maximum - minimum) * c;
}

void automation_item::convert_for_effect(int32_t effect_type) noexcept {
    automation_range range{parameter, minimum, maximum, value, curve};
    value = convert_legacy_automation_range(range, effect_type, value);
    minimum = range.minimum;
    maximum = range.maximum;
    curve = range.curve;
}

float automation_item::map_inverse(float t) const noexcept {
    const bool symmetric = has_flag(flag_symmetric_curve);
    float u = t;
    if (!has_flag(flag_no_range_scaling)) u = maximum != minimum ? (t - minimum) / (maximum - minimum) : 0.0f;
    float r = invert_curve(clamp01(u), curve, symmetric);
    if (has_flag(flag_no_range_scaling)) {
        const float low = invert_curve(clamp01(std::fabs(minimum)), curve, symmetric);
        const float high = invert_curve(clamp01(std::fabs(maximum)), curve, symmetric);
        r = std::clamp(r, std::min(low, high), std::max(low, high));
    }
    return has_flag(flag_invert) ? 1.0f - r : r;
}

// ---- container ---------------------------------------------------------------------------------

automation_container::automation_container() {
    for (auto& kind : last_values_) kind.fill(no_value);
}

void automation_container::store_source_value(int32_t kind, int32_t number, float value) {
    if (!valid_source(kind, number)) return;
    last_values_[std::size_t(kind)][std::size_t(number)] = value;
    // Each learn of this kind becomes an assignment of the source, in the order asked for.
    // This runs on the audio thread for controllers: room for the assignments was made when
    // the learns were asked for, so nothing is allocated here.
    for (;;) {
        const auto it = std::find_if(learns_.begin(), learns_.end(), [&](const automation_item& l) { return l.kind == kind; });
        if (it == learns_.end()) break;
        automation_item request = *it;
        learns_.erase(it);
        request.source_number = number;
        assign(request, kind);
    }
}

float automation_container::get_source_value(int32_t kind, int32_t number) const noexcept {
    return valid_source(kind, number) ? last_values_[std::size_t(kind)][std::size_t(number)] : no_value;
}

const automation_item* automation_container::find(int32_t kind, const automation_item& query) const noexcept {
    for (const automation_item& item : items_)
        if ((kind == automation_item::kind_any || item.kind == kind) && item.same_target(query)) return &item;
    return nullptr;
}

automation_item* automation_container::find(int32_t kind, const automation_item& query) noexcept {
    return const_cast<automation_item*>(std::as_const(*this).find(kind, query));
}

bool automation_container::has_learn(int32_t kind, const automation_item& query) const noexcept {
    return std::any_of(learns_.begin(), learns_.end(),
                       [&](const automation_item& l) { return l.kind == kind && l.same_target(query); });
}

template <class Change>
void automation_container::for_target(const automation_item& query, Change change) {
    for (automation_item& item : items_)
        if (item.same_target(query)) change(item);
}

void automation_container::apply_command(const automation_item& request) {
    switch (request.kind) {
    case assign_host: assign(request, automation_item::kind_host); break;
    case assign_midi: assign(request, automation_item::kind_midi); break;
    case assign_custom: assign(request, automation_item::kind_custom); break;
    case learn_midi: toggle_learn(request, automation_item::kind_midi); break;
    case learn_host: toggle_learn(request, automation_item::kind_host); break;
    case learn_custom: toggle_learn(request, automation_item::kind_custom); break;
    case remove_target: remove_target_items(request); break;
    case toggle_bypass: {
        const automation_item* first = find(automation_item::kind_any, request);
        if (first == nullptr) break;
        const bool bypass = !first->has_flag(automation_item::flag_bypass);
        for_target(request, [&](automation_item& i) { i.set_flag(automation_item::flag_bypass, bypass); });
        break;
    }
    case toggle_invert:
        for_target(request, [](automation_item& i) { i.flags ^= automation_item::flag_invert; });
        break;
    case set_minimum: for_target(request, [&](automation_item& i) { i.minimum = request.value; }); break;
    case set_maximum: for_target(request, [&](automation_item& i) { i.maximum = request.value; }); break;
    case reset_range:
        for_target(request, [](automation_item& i) {
            i.minimum = 0.0f;
            i.maximum = 1.0f;
        });
        break;
    case set_curve: {
        // The code rides in the source number: magnitude in the low 4 bits, 0x10 for faster.
        const int32_t code = request.source_number;
        const float magnitude = float(code & 0xF);
        const float amount = code == 0 ? 0.0f : (code & 0x10) != 0 ? magnitude : -magnitude;
        for_target(request, [&](automation_item& i) { i.curve = amount; });
        break;
    }
    case toggle_range_scaling:
        for_target(request, [](automation_item& i) { i.flags ^= automation_item::flag_no_range_scaling; });
        break;
    case remove_host:
    case remove_midi:
    case remove_custom: {
        const int32_t kind = request.kind - remove_host;
        remove_if([&](const automation_item& i) { return i.kind == kind && i.same_target(request); });
        break;
    }
    case curve_asymmetric:
        for_target(request, [](automation_item& i) { i.set_flag(automation_item::flag_symmetric_curve, false); });
        break;
    case curve_symmetric:
        for_target(request, [](automation_item& i) { i.set_flag(automation_item::flag_symmetric_curve, true); });
        break;
    default: break;
    }
}

// One assignment of a kind per target: the learns and assignments of that kind go, a new one
// takes over the settings of the target's first assignment (or of the request).
void automation_container::assign(const automation_item& request, int32_t kind) {
    const automation_item* first = find(automation_item::kind_any, request);
    automation_item made = first != nullptr ? *first : request;
    made.source_number = request.source_number;
    made.kind = kind;
    if (first == nullptr && kind == automation_item::kind_custom) made.curve = 0.0f;
    learns_.erase(std::remove_if(learns_.begin(), learns_.end(),
                                 [&](const automation_item& l) { return l.kind == kind && l.same_target(request); }),
                  learns_.end());
    remove_if([&](const automation_item& i) { return i.kind == kind && i.same_target(request); });
    add(made);
    sort_items();
}

void automation_container::toggle_learn(const automation_item& request, int32_t kind) {
    const auto it = std::find_if(learns_.begin(), learns_.end(),
                                 [&](const automation_item& l) { return l.kind == kind && l.same_target(request); });
    if (it != learns_.end()) {
        learns_.erase(it);
        return;
    }
    automation_item learn = request;
    learn.kind = kind;
    learns_.push_back(learn);
    // Every pending learn may add one assignment when its source moves.
    items_.reserve(items_.size() + learns_.size());
}

// A stable insertion sort: it needs no buffer (a learn completes on the audio thread), and the
// items are sorted already but for the one just added.
void automation_container::sort_items() {
    const auto before = [](const automation_item& a, const automation_item& b) {
        return a.source_number != b.source_number ? a.source_number < b.source_number : a.kind < b.kind;
    };
    for (auto it = items_.begin(); it != items_.end(); ++it)
        std::rotate(std::upper_bound(items_.begin(), it, *it, before), it, std::next(it));
}

int32_t automation_container::add(const automation_item& item) {
    automation_item copy = item;
    copy.id = max_id() + 1;
    items_.push_back(copy);
    return copy.id;
}

void automation_container::remove_if(const std::function<bool(const automation_item&)>& predicate) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), predicate), items_.end());
}

void automation_container::remove_target_items(const automation_item& query) {
    remove_if([&](const automation_item& i) { return i.same_target(query); });
}

void automation_container::remove_section(int32_t section_id) {
    remove_if([&](const automation_item& i) { return i.section_id == section_id; });
}

void automation_container::copy_section(const automation_container& from, int32_t section_id, int32_t new_section_id) {
    for (const automation_item& item : from.items_) {
        if (item.section_id != section_id) continue;
        automation_item copy = item;
        copy.section_id = new_section_id;
        add(copy);
    }
}

void automation_container::append_all(const automation_container& from) {
    for (const automation_item& item : from.items_) add(item);
}

void automation_container::clear() noexcept {
    items_.clear();
    learns_.clear();
}

bool automation_container::assign_within_room(const automation_container& other) noexcept {
    if (other.items_.size() > items_.capacity() || other.learns_.size() > learns_.capacity()) return false;
    items_.assign(other.items_.begin(), other.items_.end());
    learns_.assign(other.learns_.begin(), other.learns_.end());
    last_values_ = other.last_values_;
    return true;
}

int32_t automation_container::max_id() const noexcept {
    int32_t highest = 0;
    for (const automation_item& item : items_) highest = std::max(highest, item.id);
    return highest;
}

// ---- the "auct" chunk ---------------------------------------------------------------------------

namespace {

constexpr uint32_t values_offset = 128;
constexpr uint32_t item_words = 15;

void put_item(uint8_t* p, const automation_item& item) {
    const uint32_t words[item_words] = {
        uint32_t(item.source_number), uint32_t(item.id), uint32_t(item.kind), uint32_t(item.target_type),
        uint32_t(item.set_index), uint32_t(item.layer_id), uint32_t(item.section_id), uint32_t(item.address),
        uint32_t(item.group_id), uint32_t(item.parameter), std::bit_cast<uint32_t>(item.minimum),
        std::bit_cast<uint32_t>(item.maximum), item.flags, std::bit_cast<uint32_t>(item.value),
        std::bit_cast<uint32_t>(item.curve)};
    for (uint32_t i = 0; i < item_words; ++i) chunks::write_be32(p + 4 * i, words[i]);
}

automation_item get_item(const uint8_t* p) {
    auto word = [p](uint32_t i) { return chunks::read_be32(p + 4 * i); };
    auto real = [&](uint32_t i) {
        const float f = std::bit_cast<float>(word(i));
        return std::isfinite(f) ? f : 0.0f;
    };
    automation_item item;
    item.source_number = int32_t(word(0));
    item.id = int32_t(word(1));
    item.kind = int32_t(word(2));
    item.target_type = int32_t(word(3));
    item.set_index = int32_t(word(4));
    item.layer_id = int32_t(word(5));
    item.section_id = int32_t(word(6));
    item.address = int32_t(word(7));
    item.group_id = int32_t(word(8));
    item.parameter = int32_t(word(9));
    item.minimum = real(10);
    item.maximum = real(11);
    item.flags = word(12);
    item.value = real(13);
    item.curve = std::clamp(real(14), -3.0f, 3.0f);
    return item;
}

} // namespace

std::size_t automation_container::write_chunk(std::string& out, const item_filter& keep) const {
    std::size_t count = 0;
    for (const automation_item& item : items_)
        if (!keep || keep(item)) ++count;
    const std::size_t size = chunk_head_size + count * item_record_size;
    const std::size_t start = out.size();
    out.resize(start + size, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data()) + start;
    chunks::store_tag(p, chunk_tag);
    chunks::write_be32(p + 4, uint32_t(size - 8));
    chunks::write_be32(p + 8, chunk_version);
    chunks::write_be32(p + 12, uint32_t(count));
    uint8_t* value = p + values_offset;
    for (const auto& kind : last_values_)
        for (float v : kind) {
            chunks::write_be32(value, std::bit_cast<uint32_t>(v));
            value += 4;
        }
    uint8_t* record = p + chunk_head_size;
    for (const automation_item& item : items_)
        if (!keep || keep(item)) {
            put_item(record, item);
            record += item_record_size;
        }
    return size;
}

void automation_container::read_chunk(const chunks::chunk& stored) {
    if (stored.get_tag() != chunk_tag) throw err::runtime_error("not a valid automation chunk!");
    // The layout counts offsets from the tag; the payload starts 8 bytes in.
    const uint64_t size = stored.get_size();
    if (size < 8) throw err::runtime_error("automation chunk size is corrupt!");
    const uint8_t* payload = stored.get_bytes();
    if (chunks::read_be32(payload) > chunk_version) throw err::runtime_error("automation chunk! newer version needed!");
    const uint64_t count = chunks::read_be32(payload + 4);
    if (size + 8 < chunk_head_size || (size + 8 - chunk_head_size) / item_record_size < count)
        throw err::runtime_error("automation chunk size is corrupt!");
    automation_container read;
    const uint8_t* value = payload + values_offset - 8;
    for (auto& kind : read.last_values_)
        for (float& v : kind) {
            const float f = std::bit_cast<float>(chunks::read_be32(value));
            v = std::isfinite(f) ? f : no_value;
            value += 4;
        }
    read.items_.reserve(std::size_t(count));
    for (uint64_t i = 0; i < count; ++i) read.items_.push_back(get_item(payload + chunk_head_size - 8 + i * item_record_size));
    *this = std::move(read);
}

} // namespace dsp::sampler
