#include "plugin/wav_folder_layer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "audio/files/wave.h"
#include "audio/url/sample_url.h"
#include "engine/automation/automation_item.h"
#include "modulation/dsp_modifier.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/hdd_file.h"
#include "base/platform/process.h"
#include "base/strings/conversions.h"
#include "modulation/note_names.h"
#include "voice/keygroup.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace oberlune {

namespace {

std::string stem_of(const std::string& file_name) {
    const std::size_t dot = file_name.rfind('.');
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

bool is_wav_name(const std::string& name) {
    return name.size() > 4 && name[0] != '.' && strings::equal_no_case(std::string_view(name).substr(name.size() - 4), ".wav");
}

} // namespace

namespace {

bool is_separator(char c) noexcept { return c == '_' || c == '-' || c == ' ' || c == '.'; }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Past every key a file name could mean: a number or octave of more digits is no key either.
constexpr int64_t far_out_of_range = 100000;

// The key a whole word names, in range or not: a note name with its octave, a sharp ("#") or
// flat ("b") between them, C3 being key 60 ("C3", "Db3", "A#-1"), or a number; -1 for a word
// that names no key, far_out_of_range or more for one of too many digits.
int64_t key_of_word(std::string_view word) noexcept {
    if (word.empty()) return -1;
    std::size_t at = 0;
    int64_t key = 0;
    if (!is_digit(word[0])) {
        static constexpr int pitch_classes[] = {9, 11, 0, 2, 4, 5, 7, 11}; // A..H
        const char letter = char(word[0] >= 'a' ? word[0] - 'a' + 'A' : word[0]);
        if (letter < 'A' || letter > 'H') return -1;
        key = pitch_classes[letter - 'A'];
        at = 1;
        if (at < word.size() && word[at] == '#') {
            ++key;
            ++at;
        } else if (at < word.size() && word[at] == 'b') {
            --key;
            ++at;
        }
        const bool below_zero = at < word.size() && word[at] == '-';
        if (below_zero) ++at;
        if (at == word.size()) return -1;
        int64_t octave = 0;
        for (; at < word.size(); ++at) {
            if (!is_digit(word[at])) return -1;
            octave = std::min(octave * 10 + (word[at] - '0'), far_out_of_range);
        }
        // Below key 0 is as far out of range as above 127.
        key += 12 * (below_zero ? -octave : octave) + 24;
        return key >= 0 ? key : far_out_of_range - key;
    }
    for (; at < word.size(); ++at) {
        if (!is_digit(word[at])) return -1;
        key = std::min(key * 10 + (word[at] - '0'), far_out_of_range);
    }
    return key;
}

// The last word of a file name that names a key (in range or not), and that key; -1 for none.
// The longest ending that starts the stem or follows a separator and names a key: so the "-"
// of "C-2" stays the octave's sign while "Piano-F#2" splits at it.
std::pair<std::string, int64_t> key_word_of_file_name(const std::string& file_name) {
    const std::string stem = stem_of(file_name);
    for (std::size_t start = 0; start < stem.size(); ++start) {
        if (start > 0 && !is_separator(stem[start - 1])) continue;
        const int64_t key = key_of_word(std::string_view(stem).substr(start));
        if (key >= 0) return {stem.substr(start), key};
    }
    return {std::string(), -1};
}

// What keeps the pools from reading a sample: the system's reason, else its contents.
std::string why_unreadable(const std::string& path) {
    const int fd = files::open_regular_file(path);
    if (fd == files::not_regular) return "it is not a regular file";
    if (fd < 0) return std::strerror(errno);
    char head[12] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "it is not a WAV file (no RIFF WAVE header)";
    return "its format or its chunks cannot be read (a WAV file of PCM or float samples with whole chunks plays)";
}

} // namespace

int32_t root_key_of_file_name(const std::string& file_name) {
    const int64_t key = key_word_of_file_name(file_name).second;
    return key >= 0 && key <= 127 ? int32_t(key) : -1;
}

std::vector<wav_folder_sample> plan_wav_folder(const files::filepath& folder) {
    std::vector<wav_folder_sample> samples;
    try {
        for (files::directory_iterator it(folder), end; it != end; ++it) {
            if (it.current.is_folder() || !is_wav_name(it.current.get_name())) continue;
            wav_folder_sample sample;
            sample.file = it.current;
            const auto [word, key] = key_word_of_file_name(it.current.get_name());
            if (key < 0)
                throw err::runtime_error("the file name tells no root key: " + it.current.get_path() +
                                         " (end it with a note name or number, as in \"piano_C3.wav\")");
            if (key > 127)
                throw err::runtime_error("the root key of the file " + it.current.get_path() + ", \"" + word +
                                         "\", is out of range: keys go from C-2 (0) to G8 (127)");
            sample.root_key = int32_t(key);
            samples.push_back(sample);
        }
    } catch (const err::runtime_error&) {
        throw;
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot read the folder " + folder.get_path() + ": " + e.what());
    }
    if (samples.empty()) throw err::runtime_error("no WAV file in the folder " + folder.get_path());
    std::stable_sort(samples.begin(), samples.end(),
                     [](const wav_folder_sample& a, const wav_folder_sample& b) { return a.root_key < b.root_key; });
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i > 0 && samples[i].root_key == samples[i - 1].root_key)
            throw err::runtime_error("two files on root key " + midi::note_to_name(samples[i].root_key) + ": " +
                                     samples[i - 1].file.get_path() + " and " + samples[i].file.get_path());
        samples[i].key_low = i == 0 ? 0 : (samples[i - 1].root_key + samples[i].root_key) / 2 + 1;
        samples[i].key_high = i + 1 == samples.size() ? 127 : (samples[i].root_key + samples[i + 1].root_key) / 2;
    }
    return samples;
}

namespace {

// Layer volume and section volume run linearly in dB from -120 to +12 over 0..1.
constexpr float volume_at(float db) noexcept { return (db + 120.0f) / 132.0f; }

// A controller of the channel drives a layer value (group 0) or a value of the layer section.
dsp::sampler::automation_item controller_item(int32_t controller, int32_t target_type, int32_t section_id,
                                              int32_t parameter, float minimum, float maximum, float curve) {
    dsp::sampler::automation_item item;
    item.kind = dsp::sampler::automation_item::kind_midi;
    item.source_number = controller;
    item.target_type = target_type;
    item.section_id = section_id;
    item.parameter = parameter;
    item.minimum = minimum;
    item.maximum = maximum;
    item.curve = curve;
    return item;
}

// A modulation assignment of the layer section, lower at the source's 0 (-1 for the bend) and
// upper at its 1, in the destination's unit.
std::unique_ptr<dsp::sampler::dsp_modifier> assignment(dsp::sampler::layer_audio& layer, int32_t source,
                                                       int32_t destination, float lower, float upper, float curve) {
    auto made = std::make_unique<dsp::sampler::dsp_modifier>();
    made->set_id(layer.next_id());
    made->set_source_kind(source);
    made->set_destination(destination);
    made->set_lower(lower);
    made->set_upper(upper);
    made->set_curve(curve);
    return made;
}

// The layer's own assignments for what a General MIDI part follows: velocity along the usual
// 40 log10(value / 127) dB, pan (CC 10) from left to right with 64 the centre, pitch bend 2
// semitones either way; sustain (CC 64) is the layer's own. Channel volume (CC 7) and
// expression (CC 11) drive the
// layer's and the section's volume through a power curve, which can only come near that curve:
// within 0.3 dB from 64 up, 2.7 dB at 32, 7 dB at 16, and -55 dB at 0. The parts of the
// render (general_midi_part) set their level exactly instead; a project saved from them keeps
// these. Until a controller comes the layer plays as at volume 100 (its own 0 dB), full
// expression, centred. Returns the bend's assignment.
dsp::sampler::dsp_modifier& follow_the_player(dsp::sampler::layer_audio& layer, dsp::sampler::keygroup& section) {
    using dsp::sampler::automation_item;
    // A note's velocity sets its gain from nothing to full along (velocity / 127)^2, exactly the
    // usual curve: the curve -11.1 makes the power 2.
    section.modifiers().add(assignment(layer, dsp::sampler::source_velocity, dsp::sampler::destination_volume,
                                       -120.0f, 0.0f, -100.0f / 9.0f));
    // From -60 dB at 0 to 0 dB at 127, bent so that 64 gives -12 dB and 100 -4.5 dB. A player's
    // channel starts at volume 100: the layer's own 0 dB stands for it, 127 is +4.5 dB.
    constexpr float bend = 2.1f, at_100 = 4.46f;
    layer.apply_automation_item(controller_item(7, automation_item::target_layer_value, 0, 0, volume_at(-60.0f + at_100),
                                                volume_at(at_100), bend));
    layer.apply_automation_item(controller_item(11, automation_item::target_section_parameter, section.get_id(), 14,
                                                volume_at(-60.0f), volume_at(0.0f), bend));
    // Pan 64 is the centre, 0 and 127 the sides: 64 / 127 of the way from -1/126 to 1 is 0.5.
    layer.apply_automation_item(controller_item(10, automation_item::target_layer_value, 0, 1, -1.0f / 126.0f, 1.0f, 0.0f));
    auto made = assignment(layer, dsp::sampler::source_pitchbend, dsp::sampler::destination_pitch, -2.0f, 2.0f, 0.0f);
    dsp::sampler::dsp_modifier& pitch_bend = *made;
    section.modifiers().add(std::move(made));
    return pitch_bend;
}

// One part of a General MIDI player: a folder layer that hears one channel and follows it as
// General MIDI practice has it. Channel volume and expression set the level together, each
// along 40 log10(value / 127) dB, 0 silent, volume 100 the layer's own 0 dB. RPN 0 sets the
// bend range (data entry: semitones, its fine part cents), of the notes sounding too.
// Reset All Controllers (CC 121) resets expression, wheel, bend, pressure and pedals, and
// deselects the RPN, but keeps volume, pan and the bend range. Program changes and bank
// selects change nothing: the folder has one sound. Everything here runs in the layer's block.
class general_midi_part final : public dsp::sampler::layer_audio {
public:
    using layer_audio::layer_audio;

    // The layer's own 0 dB is volume 100 and full expression, where a channel starts. The bend's
    // assignment is found by its id when RPN 0 changes it: an edit may have removed it.
    void follow(const dsp::sampler::dsp_modifier& pitch_bend) noexcept { pitch_bend_id_ = pitch_bend.get_id(); }

    void control_change(uint8_t controller, uint8_t value, int32_t frame_offset) override {
        switch (controller) {
        case 7:
            volume_ = value;
            apply_level();
            return;
        case 11:
            expression_ = value;
            apply_level();
            return;
        case 101: rpn_coarse_ = value; break;
        case 100: rpn_fine_ = value; break;
        // Data entry after an NRPN is not ours to follow.
        case 99:
        case 98: rpn_coarse_ = rpn_fine_ = 127; break;
        case 6:
        case 38:
            if (rpn_coarse_ == 0 && rpn_fine_ == 0) {
                (controller == 6 ? bend_semitones_ : bend_cents_) = value;
                apply_bend_range();
            }
            break;
        case 121:
            expression_ = 127;
            rpn_coarse_ = rpn_fine_ = 127;
            apply_level();
            break;
        default: break;
        }
        layer_audio::control_change(controller, value, frame_offset);
    }
    void bank_select(int32_t, int32_t) override {}
    void program_change(uint8_t, int32_t) override {}

private:
    void apply_level() noexcept {
        // The gain (volume / 100)^2 (expression / 127)^2 in the layer volume's decibels, which
        // double the gain every 6.
        float db = -120.0f;
        if (volume_ != 0 && expression_ != 0)
            db = float(12.0 * std::log2(double(volume_) / 100.0) + 12.0 * std::log2(double(expression_) / 127.0));
        set_layer_value_normalized(0, volume_at(std::max(db, -120.0f)));
    }
    void apply_bend_range() noexcept {
        dsp::sampler::keygroup* section = get_default_section();
        if (section == nullptr) return;
        const float range = float(bend_semitones_) + float(std::min<uint8_t>(bend_cents_, 99)) / 100.0f;
        for (dsp::sampler::dsp_modifier& m : section->modifiers())
            if (m.get_id() == pitch_bend_id_ && m.get_source_kind() == dsp::sampler::source_pitchbend) {
                m.set_lower(-range);
                m.set_upper(range);
            }
    }

    int32_t pitch_bend_id_ = -1;
    uint8_t volume_ = 100;
    uint8_t expression_ = 127;
    uint8_t rpn_coarse_ = 127, rpn_fine_ = 127;
    uint8_t bend_semitones_ = 2, bend_cents_ = 0;
};

// The samples whose data chunk claims more than the file holds (a recording cut short): the
// reader plays the part that is there, and the user hears why the notes end early.
std::vector<std::string> cut_short_samples(const std::vector<wav_folder_sample>& samples) {
    std::vector<std::string> notes;
    for (const wav_folder_sample& sample : samples) {
        try {
            const files::file_ptr file(new files::hdd_file(sample.file, files::File_Read_Access));
            const audiofiles::wave wave(file);
            const uint64_t missing = wave.get_missing_data_bytes();
            if (missing == 0) continue;
            char length[32];
            std::snprintf(length, sizeof length, "%.3f s",
                          double(wave.get_format().length) / double(std::max<uint32_t>(wave.get_format().sample_rate, 1)));
            notes.push_back("the sample " + sample.file.get_path() + " is cut short: its data chunk claims " +
                            std::to_string(missing) + " bytes more than the file holds; its notes play the " + length +
                            " that are there");
        } catch (const err::exception&) {
            // Not a WAV the reader takes: the zone's own read says why.
        }
    }
    return notes;
}

// A layer of the planned samples that hears the channel (-1: every channel).
std::unique_ptr<dsp::sampler::layer_audio> build_planned_layer(const files::filepath& folder,
                                                               const std::vector<wav_folder_sample>& samples,
                                                               const std::string& name, int32_t channel,
                                                               const dsp::sampler::multi_host_objects& host,
                                                               quendel::filez::audio_load_context& context) {
    // A part of one channel follows it as a General MIDI player does.
    std::unique_ptr<dsp::sampler::layer_audio> layer;
    if (channel >= 0) {
        layer = std::make_unique<general_midi_part>(name, 0, host, &context);
        layer->set_controller_ramp_ms(general_midi_controller_ramp_ms);
    } else {
        layer = std::make_unique<dsp::sampler::layer_audio>(name, 0, host, &context);
    }
    layer->set_midi_input(0, channel);
    std::unique_lock<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
    dsp::sampler::keygroup* section = layer->get_default_section();
    if (section == nullptr) throw err::runtime_error("cannot make a layer for the folder " + folder.get_path());
    section->envelope().release_time.set(wav_folder_release_ms);
    for (const wav_folder_sample& sample : samples) {
        const std::string url =
            quendel::filez::sample_url(quendel::filez::sample_url::kind_root, sample.file.get_path()).to_string();
        dsp::sampler::zone_sample part(nullptr, nullptr, std::string());
        // The pools keep one source per file: every part's zone counts on the same one. Held in
        // memory for a live host; an offline render, which waits for its disk reads, streams it
        // and keeps only the pages its voices play.
        part.replace_audio(url, context, !platform::host_is_offline_render());
        if (context.cancelled()) throw err::runtime_error(quendel::filez::audio_load_context::cancelled_error);
        if (!part.has_source())
            throw err::runtime_error("cannot read the sample " + sample.file.get_path() + ": " +
                                     why_unreadable(sample.file.get_path()));
        dsp::sampler::zone_settings settings;
        settings.root_key = sample.root_key;
        settings.key_low = sample.key_low;
        settings.key_high = sample.key_high;
        settings.name = stem_of(sample.file.get_name()).substr(0, dsp::sampler::zone::name_limit);
        // In the zones, where no controller reaches: a project saved from the parts keeps it.
        if (channel >= 0) settings.volume_db = -general_midi_part_headroom_db;
        const int32_t loop_mode = part.get_loop().get_mode() & 0xFF;
        settings.play_mode = loop_mode == 1   ? dsp::sampler::zone::play_loop_forward
                             : loop_mode == 2 ? dsp::sampler::zone::play_loop_forward_backward
                                              : dsp::sampler::zone::play_sample;
        layer->add_zone(dsp::sampler::zone(settings, part));
    }
    dsp::sampler::dsp_modifier& pitch_bend = follow_the_player(*layer, *section);
    if (auto* part = dynamic_cast<general_midi_part*>(layer.get())) part->follow(pitch_bend);
    return layer;
}

} // namespace

std::unique_ptr<dsp::sampler::layer_audio> build_wav_folder_layer(const files::filepath& folder,
                                                                  const dsp::sampler::multi_host_objects& host,
                                                                  quendel::filez::audio_load_context& context) {
    // A folder of samples is one instrument: every channel of a file plays it.
    return build_planned_layer(folder, plan_wav_folder(folder), folder.get_name(), -1, host, context);
}

std::vector<std::unique_ptr<dsp::sampler::layer_audio>> build_wav_folder_parts(
    const files::filepath& folder, uint32_t channels, const dsp::sampler::multi_host_objects& host,
    quendel::filez::audio_load_context& context, std::vector<std::string>* notes) {
    if ((channels & 0xFFFFu) == 0)
        throw err::runtime_error("no MIDI channel to make a part of the folder " + folder.get_path() + " for");
    const std::vector<wav_folder_sample> samples = plan_wav_folder(folder);
    if (notes != nullptr) *notes = cut_short_samples(samples);
    std::vector<std::unique_ptr<dsp::sampler::layer_audio>> parts;
    for (int32_t channel = 0; channel < 16; ++channel)
        if (channels & (1u << channel))
            parts.push_back(build_planned_layer(folder, samples, folder.get_name() + " " + std::to_string(channel + 1),
                                                channel, host, context));
    return parts;
}

} // namespace oberlune
