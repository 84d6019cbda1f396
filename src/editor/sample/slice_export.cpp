#include "editor/sample/slice_export.h"

#include <cmath>
#include <cstdio>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/file_name.h"
#include "base/files/filepath.h"
#include "base/files/whole_file.h"
#include "base/platform/dialogs.h"
#include "base/tools/marker.h"
#include "editor/sample/audio_edit_view.h"
#include "engine/import/dropped_files.h"
#include "engine/layer/layer_audio.h"
#include "modulation/midi_file_importer.h"
#include "modulation/note_names.h"
#include "plugin/global_settings.h"
#include "voice/keygroup.h"
#include "voice/zone_sample.h"

namespace VST::quendel {

namespace {

constexpr int32_t slice_ticks_per_quarter = 960;
// Just under 960 / 60: ticks per second and beat per minute.
constexpr float slice_ticks_factor = 15.999999f;
constexpr uint32_t slice_max_tempo = 0xFFFFFF;
constexpr uint32_t slice_max_delta = 0x0FFFFFFF;
constexpr std::size_t slice_track_name_limit = 31;

std::string slice_after_slash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void slice_be(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

void slice_delta(std::string& out, uint32_t value) {
    char bytes[5];
    int n = 0;
    bytes[n++] = char(value & 0x7F);
    while ((value >>= 7) != 0) bytes[n++] = char(0x80 | (value & 0x7F));
    while (n > 0) out += bytes[--n];
}

struct slice_timing {
    float bpm = 0.0f;
    float rate = 1.0f;
    uint32_t tempo = 0;
};

slice_timing slice_timing_of(const export_mode& mode, const slice_midi_facts& facts) {
    slice_timing t;
    t.rate = facts.rate > 0.0 && std::isfinite(facts.rate) ? float(facts.rate) : 1.0f;
    t.bpm = t.rate * 60.0f * mode.bars * float(mode.meter_numerator) / float(int64_t(facts.end) - facts.start);
    const float tempo = 60000000.0f / t.bpm;
    t.tempo = std::isfinite(tempo) && tempo >= 1.0f && tempo <= float(slice_max_tempo) ? uint32_t(tempo) : 0;
    return t;
}

// The ticks of a span of frames; above slice_max_delta for what no delta can carry.
double slice_ticks(const slice_timing& t, int64_t frames) {
    const float ticks = (float(frames) / t.rate) * t.bpm * slice_ticks_factor;
    return std::isfinite(ticks) && ticks >= 0.0f ? std::trunc(double(ticks)) : double(slice_max_delta) + 1.0;
}

int32_t slice_log2(int32_t denominator) {
    int32_t d = 0;
    while ((1 << d) < denominator) ++d;
    return d;
}

// The pattern with the tempo in "%.2f", built without a string addition g++'s Release build
// misjudges.
std::string slice_with_tempo(const char* pattern, float bpm) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, double(bpm));
    return text;
}

} // namespace

std::vector<slice_range> cut_slices(const tools::marker_list* markers, int32_t start, int32_t end) {
    std::vector<slice_range> slices;
    if (!(start < end)) return slices;
    int32_t pos = start;
    if (markers != nullptr)
        for (std::size_t i = 0; i < markers->size() && pos < end; ++i) {
            const tools::marker& m = *markers->at(i);
            if (m.get_start() <= start || (m.get_flags() & tools::marker::flag_removed) != 0) continue;
            const int32_t b = std::min(m.get_start(), end);
            if (b > pos) {
                slices.push_back({pos, b});
                pos = b;
            }
        }
    if (pos < end) slices.push_back({pos, end});
    return slices;
}

std::string check_slice_export(const export_mode& mode, const slice_midi_facts& facts) {
    const int64_t count = int64_t(facts.slices.size());
    if (mode.start_note < 0 || mode.start_note > 127) return "The start note of the slices is no MIDI note.";
    if (int64_t(mode.start_note) + count - 1 > 127) {
        char text[128];
        std::snprintf(text, sizeof text, "The slices from %s do not fit below G8: %lld slices.",
                      midi::note_to_name(mode.start_note).c_str(), static_cast<long long>(count));
        return text;
    }
    if (!(mode.bars > 0.0f) || !std::isfinite(mode.bars)) return "The slices need a number of bars above 0.";
    if (mode.meter_numerator < 1 || mode.meter_numerator > 255) return "The meter numerator of the slices is 1 to 255.";
    if (mode.meter_denominator < 1 || (mode.meter_denominator & (mode.meter_denominator - 1)) != 0)
        return "The meter denominator of the slices is a power of two (1, 2, 4, 8, 16 ...).";
    if (!(mode.length_seconds > 0.0f) || !(facts.end > facts.start) || count == 0)
        return "The sliced range of the sample has no length.";
    const slice_timing t = slice_timing_of(mode, facts);
    if (!(t.bpm > 0.0f) || !std::isfinite(t.bpm) || t.tempo == 0)
        return slice_with_tempo("A MIDI file cannot carry the tempo of these slices (%.2f beats per minute).", t.bpm);
    for (const slice_range& s : facts.slices)
        if (slice_ticks(t, int64_t(s.end) - s.first) > double(slice_max_delta))
            return slice_with_tempo("A slice is too long for the MIDI file at %.2f beats per minute.", t.bpm);
    return std::string();
}

std::string compose_slice_midi(const export_mode& mode, const slice_midi_facts& facts) {
    const slice_timing t = slice_timing_of(mode, facts);
    std::string track;
    track.append("\x00\xFF\x02\x06lalala", 10);
    std::string name = slice_after_slash(facts.file_name);
    if (name.size() > slice_track_name_limit) name.resize(slice_track_name_limit);
    if (!name.empty()) {
        track.append("\x00\xFF\x03", 3);
        track += char(name.size());
        track += name;
    }
    track.append("\x00\xFF\x51\x03", 4);
    slice_be(track, t.tempo, 3);
    track.append("\x00\xFF\x58\x04", 4);
    track += char(mode.meter_numerator & 0xFF);
    track += char(slice_log2(mode.meter_denominator));
    track.append("\x18\x08", 2);
    const auto note = [&](int status, std::size_t i, int velocity) {
        track += char(status);
        track += char((mode.start_note + int32_t(i)) & 0x7F);
        track += char(velocity);
    };
    track += '\0';
    note(0x90, 0, 0x7F);
    for (std::size_t i = 1; i < facts.slices.size(); ++i) {
        slice_delta(track, uint32_t(slice_ticks(t, int64_t(facts.slices[i].first) - facts.slices[i - 1].first)));
        note(0x80, i - 1, 0);
        track += '\0';
        note(0x90, i, 0x7F);
    }
    const std::size_t last = facts.slices.empty() ? 0 : facts.slices.size() - 1;
    const int32_t last_start = facts.slices.empty() ? facts.start : facts.slices[last].first;
    slice_delta(track, uint32_t(slice_ticks(t, int64_t(facts.end) - last_start)));
    note(0x80, last, 0);
    track.append("\x00\xFF\x2F\x00", 4);

    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01", 12);
    slice_be(file, slice_ticks_per_quarter, 2);
    file += "MTrk";
    slice_be(file, uint32_t(track.size()), 4);
    return file + track;
}

std::string slice_zone_name(const std::string& file_name, int32_t note) {
    std::string name = slice_after_slash(file_name);
    name += ' ';
    name += midi::note_to_name(note);
    return name;
}

void write_midi_export_file(const files::filepath& folder, const std::string& name, const std::string& bytes) {
    files::file_name named(name);
    named.ensure_extension("mid");
    const std::string target = folder.get_path() + "/" + named.get_file_name();
    if (!folder.is_valid() || named.get_file_name().empty())
        throw files::error::cannot_open_file("cannot create the file! it may be opened by another application?", target);
    files::write_data_to_file(target, bytes.data(), bytes.size());
}

// ---- the page's two actions ---------------------------------------------------------------------

bool audio_edit_view::prepare_slice_export(export_mode& mode) {
    if (!sample || !in_slice_edit() || !live_layer()) return false;
    if (!(int64_t(sample->get_end_frame()) - sample->get_start_frame() > 0)) return false;
    mode.owner = this;
    mode.length_seconds = float(double(int64_t(sample->get_end_frame()) - sample->get_start_frame()) / rate());
    platform::run_slice_export_dialog(mode, nullptr);
    if (!mode.saved) return false;
    // A source of no length is never sliced.
    return sample->has_source() && length() > 0;
}

void audio_edit_view::tell_editor_updated() {
    if (look.editor_listener)
        if (auto* to = dynamic_cast<VST::Controls::CVSTControlListener*>(look.editor_listener)) to->message(0x10000, nullptr);
}

void audio_edit_view::slice_and_export_midi_file() {
    export_mode mode;
    if (!prepare_slice_export(mode)) return;
    std::string data;
    if (!write_slice_midi(mode, &data)) return;
    files::filepath folder;
    std::string name = midi_export_proposed_name;
    if (look.settings && look.settings->choose_midi_export_file(folder, name, nullptr) && !name.empty()) {
        try {
            write_midi_export_file(folder, name, data);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title);
        } catch (...) {
            platform::message_box("cannot write the MIDI file for some unknown reason!", platform::alert_title);
        }
    }
    // The zones are made also when the file is not saved.
    tell_editor_updated();
}

void audio_edit_view::slice_and_create_midi_file() {
    export_mode mode;
    if (!prepare_slice_export(mode)) return;
    std::string data;
    if (!write_slice_midi(mode, &data)) return;
    const int32_t key = platform::run_midi_import_dialog(nullptr);
    dsp::sampler::layer_audio* to = live_layer();
    if (key >= 0 && key <= 127 && to) {
        to->deselect_all_zones();
        to->clear_undo();
        try {
            midi::midi_region region(slice_ticks_per_quarter, 0);
            midi_file_importer::import(data, region);
            files::file_name named(sample->get_url());
            named.ensure_extension("mid");
            dsp::sampler::add_midi_file_zone(*to, region, named.get_file_name(), key);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title);
        }
    }
    tell_editor_updated();
}

bool audio_edit_view::write_slice_midi(const export_mode& mode, std::string* data) {
    if (!sample || !live_layer()) return false;
    slice_midi_facts facts;
    facts.file_name = sample->get_url();
    facts.rate = rate();
    facts.start = sample->get_start_frame();
    facts.end = sample->get_end_frame();
    const tools::marker_list_ptr markers = sample->slices().get_markers();
    facts.slices = cut_slices(markers.get(), facts.start, facts.end);
    // A note past 127, a tempo or a delta no MIDI file holds: nothing is made at all.
    if (const std::string problem = check_slice_export(mode, facts); !problem.empty()) {
        platform::message_box(problem, platform::alert_title);
        return false;
    }
    for (std::size_t i = 0; i < facts.slices.size(); ++i)
        create_slice_zone(facts.slices[i].first, facts.slices[i].end, mode.start_note + int32_t(i),
                          mode.section_for_each_zone);
    if (data) *data = compose_slice_midi(mode, facts);
    return true;
}

int32_t audio_edit_view::create_slice_zone(int32_t first, int32_t end, int32_t note, bool with_section) {
    dsp::sampler::layer_audio* to = live_layer();
    if (!sample || !to) return 0;
    dsp::sampler::zone_sample part(*sample);
    part.set_start_frame(first);
    part.set_end_frame(end);
    part.set_loop(audio::loop_region());
    const std::string name = slice_zone_name(sample->get_url(), note);
    int32_t section_id = 0;
    if (with_section) {
        dsp::sampler::keygroup_settings settings;
        settings.name = to->make_unique_name(name);
        settings.flags = dsp::sampler::keygroup::default_flags;
        auto section = std::make_unique<dsp::sampler::keygroup>(settings);
        section->set_flag(dsp::sampler::keygroup::flag_shown, true);
        // A slice starts at once and ends without a click.
        section->envelope().attack_time.set(0.8f);
        section->envelope().release_time.set(10.0f);
        section_id = to->add_keygroup(std::move(section));
    }
    dsp::sampler::zone_settings s;
    s.root_key = s.key_low = s.key_high = note;
    s.velocity_low = 0;
    s.velocity_high = 127;
    s.name = name;
    s.flags = dsp::sampler::zone::flag_fixed_pitch;
    s.play_mode = dsp::sampler::zone::play_fg;
    s.section_id = section_id;
    const dsp::sampler::zone made(s, part);
    dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(to->get_layer_lock());
    return to->add_zone(made);
}

} // namespace VST::quendel
