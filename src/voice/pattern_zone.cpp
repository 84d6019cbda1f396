#include "modulation/pattern_zone.h"

#include "base/err/exception.h"
#include "voice/zone.h"

namespace dsp::sampler {

pattern_zone::pattern_zone(const pattern_zone& other) noexcept : zone_(other.zone_) {
    if (zone_) zone_->add_reference();
}

pattern_zone::~pattern_zone() {
    if (zone_ && zone_->remove_reference() == 0) delete zone_;
}

pattern_zone pattern_zone::around(const midi::midi_region_ex& region) {
    zone_settings s;
    s.root_key = 0;
    s.key_low = 0;
    s.key_high = 127;
    s.name = region.name;
    zone* z = new zone(s, region, nullptr);
    z->add_reference();
    return pattern_zone(z);
}

pattern_zone pattern_zone::load(const chunks::chunk& zone_chunk) {
    zone_ptr z = zone::load(zone_chunk, nullptr);
    if (!z || !z->region()) throw err::runtime_error("pattern_zone::load() the zone holds no MIDI file");
    zone* raw = z.get();
    raw->add_reference(); // ours, kept when z lets go of its own
    return pattern_zone(raw);
}

midi::midi_region_ex* pattern_zone::region() const noexcept { return zone_ ? zone_->region() : nullptr; }

std::string pattern_zone::name() const { return zone_ ? zone_->get_name() : std::string(); }

uint64_t pattern_zone::write_raw(std::string& out) const {
    if (!zone_) throw err::runtime_error("pattern_zone::write_raw() no zone");
    return zone_->write_raw(out);
}

} // namespace dsp::sampler
