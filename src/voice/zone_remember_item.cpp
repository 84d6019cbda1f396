#include "voice/zone_remember_item.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "voice/zone.h"

namespace dsp::sampler {

int64_t zone_remember_item::pre_read_frames(const zone& z, uint64_t first_frame, uint64_t last_frame,
                                            double pre_read_seconds) {
    const x_fade_audio_sample_source& source = z.sample().get_source();
    const double rate = double(source.get_sample_rate());
    const double ratio = std::exp2(double(z.get_key_high() - z.get_root_key()) / 12.0);
    // An extreme mapping asks for up to ~1600 x rate x time: never more than the sample has.
    const double length = double(std::max<int64_t>(source.get_length(), 0));
    const double f = std::trunc(std::clamp(ratio * rate * pre_read_seconds, 0.0, length));
    const double range = last_frame >= first_frame ? double(last_frame - first_frame) : 0.0;
    return int64_t(std::min(f + range, length));
}

zone_remember_item::zone_remember_item(zone* owner, uint64_t first_frame, uint64_t last_frame, bool forward,
                                       double pre_read_seconds)
    : zone_(owner), first_frame_(first_frame), last_frame_(last_frame), forward_(forward ? 1 : 0) {
    x_fade_audio_sample_source& source = owner->sample().get_source();
    if (source.is_empty()) return;
    const int64_t count = pre_read_frames(*owner, first_frame, last_frame, pre_read_seconds);
    if (forward) {
        source.pre_read(pages_, int64_t(first_frame), count, true);
    } else {
        const auto inner = source.get_source();
        const int64_t end = inner ? inner->get_length() : 0;
        source.pre_read(pages_, end - 1 - int64_t(first_frame), count, false);
    }
}

zone_remember_item::~zone_remember_item() {
    pages_.clear();
    x_fade_audio_sample_source& source = zone_->sample().get_source();
    if (source.is_empty() || source.get_reference_count() != 0) return;
    try {
        source.clear();
    } catch (const err::exception& e) {
        // The pages stay cached until the next clear; nothing is lost.
        err::log(std::string("zone_remember_item::~zone_remember_item() ") + e.what(), 8, err::log_file_and_console);
    }
}

void remove_zone_remember_items(zone_remember_list& items, const zone* owner) noexcept {
    for (auto it = items.begin(); it != items.end();) it = it->get_zone() == owner ? items.erase(it) : std::next(it);
}

} // namespace dsp::sampler
