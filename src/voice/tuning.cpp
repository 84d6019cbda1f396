#include "voice/tuning.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "base/err/exception.h"
#include "base/strings/conversions.h"
#include "modulation/module_chunk.h"

namespace {

using dsp::sampler::chunk_view;

// Offsets of the whole chunk, header included.
enum : uint32_t {
    at_version = 8,
    at_flags = 12,
    at_name = 16,
    name_field = 64,
    at_root_key = 80,
    at_mode = 84,
    at_steps = 88,
    at_first_table = 128,
    step_field = 32,
    at_second_table = at_first_table + 129 * step_field,
    at_description_length = 8384,
    // The old form: flags at 80 and seventeen deviations from 84.
    at_legacy_flags = 80,
    at_legacy_deviations = 84,
    legacy_read_end = at_legacy_deviations + 17 * 4,
};

// Where the sharp and the flat spelling of each of the twelve steps lie among the seventeen
// stored deviations of the old form: C C# Db D D# Eb E F F# Gb G G# Ab A A# Bb B.
constexpr int sharp_index[12] = {0, 1, 3, 4, 6, 7, 8, 10, 11, 13, 14, 16};
constexpr int flat_index[12] = {0, 2, 3, 5, 6, 7, 9, 10, 12, 13, 15, 16};

void set_text(tuning::step_text& entry, int decimals, double value) {
    char text[tuning::step_text::capacity];
    const std::size_t length = strings::format_fixed(text, sizeof text, decimals, value);
    entry.assign(std::string_view(text, length));
}

// The leading decimal number of a text, 0 when there is none or it is not finite.
double leading_number(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

[[noreturn]] void refuse(const char* message) { throw err::runtime_error(message); }

} // namespace

tuning::tuning() { reset(); }

tuning::tuning(const tuning& other)
    : first_(other.first_), second_(other.second_), steps_(other.steps_), name_(other.name_), flags_(other.flags_),
      root_key_(other.root_key_), mode_(other.mode_), description_(other.description_), modified_(other.modified_),
      current_(std::make_unique<pitch_tables>(*other.published_.load(std::memory_order_acquire))) {
    published_.store(current_.get(), std::memory_order_release);
}

tuning& tuning::operator=(const tuning& other) {
    if (this == &other) return *this;
    first_ = other.first_;
    second_ = other.second_;
    steps_ = other.steps_;
    name_ = other.name_;
    flags_ = other.flags_;
    root_key_ = other.root_key_;
    mode_ = other.mode_;
    description_ = other.description_;
    modified_ = other.modified_;
    publish(std::make_unique<pitch_tables>(*other.published_.load(std::memory_order_acquire)));
    return *this;
}

// Whoever destroys the tuning has made sure that no voice reads it any more.
tuning::~tuning() = default;

tuning::tuning(const chunks::chunk& chunk) {
    reset();
    if (chunk.get_tag() != chunk_tag) refuse("tuning::tuning() not valid tuning data!");
    const chunk_view view(chunk);
    if (!view.holds(at_version + 4)) refuse("tuning::tuning() not valid tuning data!");
    const uint32_t version = view.word(at_version);
    if (version == legacy_version) {
        if (!view.holds(legacy_read_end)) refuse("tuning::tuning() not valid tuning data!");
        read_legacy(chunk);
    } else if (version == undescribed_version || version == chunk_version) {
        const uint32_t end = version == chunk_version ? fixed_size : at_description_length;
        if (!view.holds(end)) refuse("tuning::tuning() not valid tuning data!");
        if (const auto name = view.text_at(at_name, name_field); !name.empty()) name_ = name;
        flags_ = view.int_at(at_flags);
        set_root_key(view.int_at(at_root_key));
        mode_ = view.int_at(at_mode);
        steps_.set(view.int_at(at_steps));
        for (uint32_t i = 0; i < 129; ++i) {
            first_[i].assign(view.text_at(at_first_table + i * step_field, step_field));
            second_[i].assign(view.text_at(at_second_table + i * step_field, step_field));
        }
        if (version == chunk_version) {
            const uint32_t length = view.word(at_description_length);
            // The length word is outside input: it must stay inside the chunk.
            if (length > view.size() - fixed_size) refuse("tuning::tuning() not valid tuning data!");
            const auto* text = reinterpret_cast<const char*>(chunk.get_bytes()) + (fixed_size - chunk_view::header);
            set_description(std::string_view(text, length));
        }
    } else {
        refuse("tuning::tuning() incompatible tuning data!");
    }
    first_[0].assign("0.0");
    second_[0].assign("0.0");
    update_table();
}

void tuning::read_legacy(const chunks::chunk& chunk) {
    const chunk_view view(chunk);
    if (const auto name = view.text_at(at_name, name_field); !name.empty()) name_ = name;
    flags_ = view.int_at(at_legacy_flags);
    mode_ = 1;
    steps_.set(12);
    for (int k = 0; k < 12; ++k) {
        const float sharp = view.float_at(at_legacy_deviations + 4 * uint32_t(sharp_index[k]));
        const float flat = view.float_at(at_legacy_deviations + 4 * uint32_t(flat_index[k]));
        set_text(first_[std::size_t(k)], 5, double(sharp) * 100.0 + 100.0 * k);
        set_text(second_[std::size_t(k)], 5, double(flat) * 100.0 + 100.0 * k);
    }
}

void tuning::swap(tuning& other) noexcept {
    std::swap(first_, other.first_);
    std::swap(second_, other.second_);
    const int32_t steps = steps_.get();
    steps_.set(other.steps_.get());
    other.steps_.set(steps);
    name_.swap(other.name_);
    std::swap(flags_, other.flags_);
    std::swap(root_key_, other.root_key_);
    std::swap(mode_, other.mode_);
    std::swap(modified_, other.modified_);
    description_.swap(other.description_);
    if (this == &other) return;
    // Each pair moves to the other tuning only after the readers of its old owner have left:
    // none of them can then still hold it when its new owner replaces it.
    std::scoped_lock both(writer_lock_, other.writer_lock_);
    current_.swap(other.current_);
    published_.store(current_.get(), std::memory_order_seq_cst);
    other.published_.store(other.current_.get(), std::memory_order_seq_cst);
    wait_for_readers();
    other.wait_for_readers();
}

void tuning::reset() {
    steps_.set(24);
    name_ = "standard";
    flags_ = 0;
    root_key_ = 0;
    mode_ = 0;
    for (auto& entry : first_) entry.clear();
    for (auto& entry : second_) entry.clear();
    set_default_labels();
    publish(std::make_unique<pitch_tables>());
    description_.clear();
}

void tuning::set_default_labels() {
    for (std::size_t i = 0; i < first_.size(); ++i) {
        set_text(first_[i], 1, double(i) * 100.0);
        second_[i] = first_[i];
    }
    first_[12].assign("2/1");
    second_[12].assign("2/1");
    first_[24].assign("4/1");
    second_[24].assign("4/1");
    description_.clear();
}

double tuning::parse_cents(std::string_view text) {
    if (text.empty()) return -1.0;
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return leading_number(text);
    const double a = slash == 0 ? 0.0 : leading_number(text.substr(0, slash));
    const std::string_view after = text.substr(slash + 1);
    if (after.empty()) return 0.0;
    const double b = leading_number(after);
    if (b == 0.0) return 0.0;
    const double ratio = a / b;
    // A zero or negative ratio has no logarithm.
    if (!(ratio > 0.0) || !std::isfinite(ratio)) return 0.0;
    const double cents = std::log(ratio) * 100.0 * 12.0 / std::log(2.0);
    return std::isfinite(cents) ? cents : 0.0;
}

void tuning::filter_step_text(std::string_view typed, step_text& into) {
    for (const char c : typed) {
        if (c >= '0' && c <= '9')
            into.append(c);
        else if (c == ',' || c == '.')
            into.append('.');
        else if (c == '/')
            into.append('/');
    }
}

bool tuning::set_entry_text(int32_t entry, std::string_view typed) { return set_typed_entry(first_, entry, typed); }

bool tuning::set_second_entry_text(int32_t entry, std::string_view typed) {
    return set_typed_entry(second_, entry, typed);
}

bool tuning::set_typed_entry(step_table& table, int32_t entry, std::string_view typed) {
    if (entry < 0 || entry >= int32_t(table.size())) return false;
    step_text filtered;
    filter_step_text(typed, filtered);
    const std::string_view text = filtered.view();
    if (text.empty()) return false;
    const std::size_t slash = text.find('/');
    // A ratio of nothing has no interval (its logarithm is minus infinity): refused like an
    // empty text, so the entry keeps its value.
    if (slash != std::string_view::npos && leading_number(text.substr(0, slash)) == 0.0) return false;
    table[std::size_t(entry)] = filtered;
    update_table();
    modified_ = true;
    return true;
}

void tuning::update_table() {
    const int32_t n = steps_.get();
    const int32_t r = root_key_;
    const double first_period = parse_cents(first_[std::size_t(n)].view());
    const double second_period = parse_cents(second_[std::size_t(n)].view());
    const bool two_tables = (flags_ & flag_two_tables) != 0;
    auto tables = std::make_unique<pitch_tables>();
    for (int32_t i = 0; i < key_count; ++i) {
        if (i == r) continue;
        const auto step = std::size_t((n * 1000 + i - r) % n);
        const int32_t period = ((i < r ? 1 - n : 0) + i - r) / n;
        const double base = double(i - r) * 100.0;
        const double a = (parse_cents(first_[step].view()) - base + period * first_period) * 0.01;
        const double b = (parse_cents(second_[step].view()) - base + period * second_period) * 0.01;
        double to_a = a, to_b = a;
        if (two_tables && mode_ == 0) {
            to_a = b;
            to_b = a;
        } else if (two_tables && mode_ == 1) {
            to_b = b;
        }
        tables->a[std::size_t(i)] = float(to_a);
        tables->b[std::size_t(i)] = float(to_b);
    }
    tables->a[std::size_t(r)] = 0.0f;
    tables->b[std::size_t(r)] = 0.0f;
    publish(std::move(tables));
}

double tuning::offset_at(double n, bool upward) const noexcept {
    n = n > 0.0 ? std::min(n, double(key_count - 1)) : 0.0;  // NaN goes to 0 as well
    const auto i = std::size_t(std::min(int32_t(std::floor(n)), key_count - 2));
    const double f = n - double(i);
    // Announced in the current phase before the pointer is read: a writer that replaces the
    // pair waits for this counter before it frees the old one.
    const uint32_t phase = phase_.load(std::memory_order_seq_cst) & 1u;
    readers_[phase].fetch_add(1, std::memory_order_seq_cst);
    const pitch_tables* tables = published_.load(std::memory_order_seq_cst);
    const pitch_table& table = upward ? tables->a : tables->b;
    const double t = f * double(table[i + 1]) + (1.0 - f) * double(table[i]);
    readers_[phase].fetch_sub(1, std::memory_order_release);
    return t;
}

void tuning::publish(std::unique_ptr<pitch_tables> tables) {
    std::lock_guard<std::mutex> hold(writer_lock_);
    std::unique_ptr<pitch_tables> replaced = std::move(current_);
    current_ = std::move(tables);
    published_.store(current_.get(), std::memory_order_seq_cst);
    if (replaced) wait_for_readers();
}

void tuning::wait_for_readers() const noexcept {
    // A reader holds a pair for a few loads, so the wait is short; it yields meanwhile.
    for (int flip = 0; flip < 2; ++flip) {
        const uint32_t left = phase_.fetch_xor(1u, std::memory_order_seq_cst) & 1u;
        while (readers_[left].load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    }
}

bool tuning::write_chunk(void* buffer, uint32_t room) const {
    const uint32_t size = chunk_size();
    if (!dsp::sampler::begin_chunk(buffer, room, chunk_tag, size)) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    chunks::write_be32(c + at_version, chunk_version);
    chunks::write_be32(c + at_flags, uint32_t(flags_));
    std::memcpy(c + at_name, name_.data(), name_.size() < name_limit ? name_.size() : name_limit);
    chunks::write_be32(c + at_root_key, uint32_t(root_key_));
    chunks::write_be32(c + at_mode, uint32_t(mode_));
    chunks::write_be32(c + at_steps, uint32_t(steps_.get()));
    for (uint32_t i = 0; i < 129; ++i) {
        std::memcpy(c + at_first_table + i * step_field, first_[i].c_str(), first_[i].length());
        std::memcpy(c + at_second_table + i * step_field, second_[i].c_str(), second_[i].length());
    }
    chunks::write_be32(c + at_description_length, uint32_t(description_.size()));
    std::memcpy(c + fixed_size, description_.data(), description_.size());
    return true;
}
