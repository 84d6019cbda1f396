#include "plugin/wav_folder_layer.h"

#include <algorithm>
#include <string_view>
#include <mutex>

#include "audio/pools/audio_load_context.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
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

int32_t root_key_of_file_name(const std::string& file_name) {
    const std::string stem = stem_of(file_name);
    const std::size_t split = stem.find_last_of("_ ");
    const std::string word = split == std::string::npos ? stem : stem.substr(split + 1);
    // Only a whole word counts: a note name with its octave ("C3", "A#-1") or a number.
    std::size_t at = 0;
    const bool named = !word.empty() && std::string_view("ABCDEFGHabcdefgh").find(word[0]) != std::string_view::npos;
    if (named) {
        at = 1;
        if (at < word.size() && word[at] == '#') ++at;
        if (at < word.size() && word[at] == '-') ++at;
    }
    if (at == word.size()) return -1;
    for (std::size_t i = at; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9') return -1;
    return midi::note_from_name(word);
}

std::vector<wav_folder_sample> plan_wav_folder(const files::filepath& folder) {
    std::vector<wav_folder_sample> samples;
    try {
        for (files::directory_iterator it(folder), end; it != end; ++it) {
            if (it.current.is_folder() || !is_wav_name(it.current.get_name())) continue;
            wav_folder_sample sample;
            sample.file = it.current;
            sample.root_key = root_key_of_file_name(it.current.get_name());
            if (sample.root_key < 0)
                throw err::runtime_error("the file name tells no root key: " + it.current.get_path() +
                                         " (end it with a note name or number, as in \"piano_C3.wav\")");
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

std::unique_ptr<dsp::sampler::layer_audio> build_wav_folder_layer(const files::filepath& folder,
                                                                  const dsp::sampler::multi_host_objects& host,
                                                                  quendel::filez::audio_load_context& context) {
    const std::vector<wav_folder_sample> samples = plan_wav_folder(folder);
    auto layer = std::make_unique<dsp::sampler::layer_audio>(folder.get_name(), 0, host, &context);
    // A folder of samples is one instrument: every channel of a file plays it.
    layer->set_midi_input(0, -1);
    std::unique_lock<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
    if (dsp::sampler::keygroup* section = layer->get_default_section())
        section->envelope().release_time.set(wav_folder_release_ms);
    for (const wav_folder_sample& sample : samples) {
        const std::string url =
            quendel::filez::sample_url(quendel::filez::sample_url::kind_root, sample.file.get_path()).to_string();
        dsp::sampler::zone_sample part(nullptr, nullptr, std::string());
        part.replace_audio(url, context, true);
        if (!part.has_source()) throw err::runtime_error("cannot read the sample " + sample.file.get_path());
        dsp::sampler::zone_settings settings;
        settings.root_key = sample.root_key;
        settings.key_low = sample.key_low;
        settings.key_high = sample.key_high;
        settings.name = stem_of(sample.file.get_name()).substr(0, dsp::sampler::zone::name_limit);
        const int32_t loop_mode = part.get_loop().get_mode() & 0xFF;
        settings.play_mode = loop_mode == 1   ? dsp::sampler::zone::play_loop_forward
                             : loop_mode == 2 ? dsp::sampler::zone::play_loop_forward_backward
                                              : dsp::sampler::zone::play_sample;
        layer->add_zone(dsp::sampler::zone(settings, part));
    }
    return layer;
}

} // namespace oberlune
