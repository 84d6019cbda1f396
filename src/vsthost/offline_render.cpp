#include "vsthost/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "audio/files/wave_file_writer.h"
#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"
#include "base/files/whole_file.h"
#include "modulation/midi_file_importer.h"
#include "modulation/midi_message.h"
#include "modulation/midi_region.h"
#include "vsthost/oberlune_requests.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_plugin.h"

namespace vst {

namespace {

constexpr int32_t oberlune_unique_id = VST_FOUR_CC('z', 'r', 'l', '2');
constexpr int32_t max_block_size = 8192;
constexpr uint32_t max_sample_rate = 768000;

std::string read_file_bytes(const std::string& path, const char* what) {
    try {
        files::hdd_file source(files::filepath(path), files::File_Read_Access);
        memory::data_ptr bytes = files::read_whole_file(source);
        return std::string(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size()));
    } catch (const err::exception& e) {
        throw err::runtime_error(std::string("cannot read the ") + what + " " + path + ": " + e.what());
    }
}

void write_file_bytes(const std::string& path, const void* data, std::size_t size) {
    files::replacement_file replacement(path);
    if (!replacement.is_open()) throw err::runtime_error("cannot create a file beside " + path);
    {
        files::hdd_file out(files::filepath(replacement.get_path()), files::File_Write_Access);
        uint64_t written = 0;
        out.write(data, size, written);
        // On disk before the rename: a crash then leaves the old file or the whole new one.
        out.sync();
    }
    if (!replacement.replace_target()) throw err::runtime_error("cannot write " + path);
}

// A length in frames as hours, minutes and seconds ("27:01:05").
std::string clock_text(uint64_t frames, uint32_t rate) {
    const uint64_t seconds = (frames + rate - 1) / rate;
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  unsigned(seconds / 60 % 60), unsigned(seconds % 60));
    return text;
}

// The plug-in's message for its last failed request, or a general one.
std::string plugin_error(vst_plugin& plugin, const std::string& fallback) {
    std::vector<char> text(oberlune_request::error_text_size, 0);
    if (plugin.dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::get_error_text, text.data()) &&
        text[0] != 0)
        return std::string(text.data(), strnlen(text.data(), text.size()));
    return fallback;
}

void load_instrument(vst_plugin& plugin, const std::string& path) {
    if (plugin.get_unique_id() != oberlune_unique_id)
        throw err::runtime_error("the plug-in is not Oberlune and cannot load " + path);
    std::string text = path;
    if (!plugin.dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::load_file, text.data()))
        throw err::runtime_error(plugin_error(plugin, "Oberlune could not load " + path));
}

void save_state(vst_plugin& plugin, const std::string& path) {
    if (!(plugin.get_effect()->flags & effFlagsProgramChunks))
        throw err::runtime_error("the plug-in keeps no state chunk to save in " + path);
    void* data = nullptr;
    const intptr_t size = plugin.dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) throw err::runtime_error(plugin_error(plugin, "the plug-in gave no state for " + path));
    write_file_bytes(path, data, std::size_t(size));
}

} // namespace

// ---- MIDI file ---------------------------------------------------------------------------------

midi_schedule schedule_midi_file(const std::string& bytes, double sample_rate, const std::string& name,
                                 std::size_t max_messages) {
    const auto too_many = [&] {
        return err::runtime_error("the MIDI file " + name + " holds more than " +
                                  std::to_string(max_messages) +
                                  " MIDI messages to play, more than one render takes");
    };
    midi::midi_region region;
    try {
        midi_file_importer::import(bytes, region, max_messages);
    } catch (const err::overflow_error&) {
        throw too_many();
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot read the MIDI file " + name + ": " + e.what());
    }
    midi_schedule schedule;
    schedule.tempo = region.tempo > 0.0f ? double(region.tempo) : 120.0;
    schedule.numerator = region.signature.numerator;
    schedule.denominator = region.signature.denominator;
    const double frames_per_tick = 60.0 * sample_rate / (schedule.tempo * double(region.resolution));
    const auto frame_of = [&](int32_t tick) { return uint64_t(std::llround(double(std::max(tick, 0)) * frames_per_tick)); };

    const auto& events = region.get_events();
    // The importer ends open notes with their track; one still open ends with the file.
    int32_t last_tick = 0;
    std::size_t message_count = 0;
    for (const midi::region_event& e : events) {
        last_tick = std::max({last_tick, e.start, e.end});
        message_count += e.kind == midi::region_event::kind_note ? 2 : 1;
    }
    if (message_count > max_messages) throw too_many();
    // At one frame: note-offs, so that a note played again right after its end starts anew;
    // then controllers, programs and bends, so that the notes start with them; then note-ons;
    // last the ends of notes that start at that frame too.
    struct ordered {
        timed_midi_message message;
        int order;
    };
    std::vector<ordered> all;
    bool has_notes = false;
    for (const midi::region_event& e : events) {
        const uint8_t status = midi::region_event::status_of_kind(e.kind);
        if (status == 0 || status >= 0xF0) continue;
        const uint8_t channel = uint8_t(e.channel & 0x0F);
        timed_midi_message m;
        m.frame = frame_of(e.start);
        m.data[0] = uint8_t(status | channel);
        m.data[1] = uint8_t(e.data1 & 0x7F);
        m.data[2] = uint8_t(e.data2 & 0x7F);
        if (e.kind != midi::region_event::kind_note) {
            all.push_back({m, 1});
            continue;
        }
        if (m.data[2] == 0) continue;
        has_notes = true;
        all.push_back({m, 2});
        timed_midi_message off;
        off.frame = frame_of(e.end < 0 ? last_tick : std::max(e.end, e.start));
        off.data[0] = uint8_t(0x80 | channel);
        off.data[1] = m.data[1];
        off.data[2] = uint8_t(e.data3 & 0x7F);
        all.push_back({off, off.frame == m.frame ? 3 : 0});
    }
    if (!has_notes) throw err::runtime_error("no MIDI notes in " + name);
    std::stable_sort(all.begin(), all.end(), [](const ordered& a, const ordered& b) {
        return a.message.frame != b.message.frame ? a.message.frame < b.message.frame : a.order < b.order;
    });
    schedule.messages.reserve(all.size());
    for (const ordered& o : all) schedule.messages.push_back(o.message);
    return schedule;
}

// ---- host time ---------------------------------------------------------------------------------

offline_render_master::offline_render_master(double sample_rate, int32_t block_size, double tempo, int8_t numerator,
                                             int8_t denominator)
    : sample_rate_(sample_rate), block_size_(block_size), tempo_(tempo), numerator_(numerator), denominator_(denominator) {
    set_sample_rate(float(sample_rate));
    set_block_start(0);
}

void offline_render_master::set_block_start(uint64_t frame) noexcept {
    VstTimeInfo info = get_time_info();
    info.samplePos = double(frame);
    info.sampleRate = sample_rate_;
    info.tempo = tempo_;
    info.ppqPos = double(frame) / sample_rate_ * tempo_ / 60.0;
    const double bar = double(numerator_) * 4.0 / double(denominator_);
    info.barStartPos = std::floor(info.ppqPos / bar + 1e-9) * bar;
    info.timeSigNumerator = numerator_;
    info.timeSigDenominator = denominator_;
    info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (frame == 0) info.flags |= kVstTransportChanged;
    set_time_info(info);
}

// ---- render ------------------------------------------------------------------------------------

offline_render_result render_offline(const offline_render_request& request, const render_progress& progress) {
    if (request.block_size <= 0 || request.block_size > max_block_size)
        throw err::runtime_error("the block size must be 1.." + std::to_string(max_block_size) + " frames");
    if (request.sample_rate < 8000 || request.sample_rate > max_sample_rate)
        throw err::runtime_error("the sample rate must be 8000.." + std::to_string(max_sample_rate) + " Hz");
    if (!(request.tail_seconds >= 0.0 && request.tail_seconds <= 3600.0))
        throw err::runtime_error("the tail must be 0..3600 seconds");

    std::error_code missing;
    if (!std::filesystem::is_regular_file(request.midi_path, missing))
        throw err::runtime_error("cannot read the MIDI file " + request.midi_path + ": there is no such file");
    const midi_schedule schedule =
        schedule_midi_file(read_file_bytes(request.midi_path, "MIDI file"), request.sample_rate, request.midi_path);
    const uint64_t total = schedule.messages.back().frame + 1 + uint64_t(std::llround(request.tail_seconds * request.sample_rate));
    // Refused before hours of rendering, not when the WAV file overflows.
    const uint64_t most = (uint64_t(0xFFFFFFFF) - audiofiles::wave_file_writer::header_bytes) / 8;
    if (total > most)
        throw err::runtime_error(
            "the MIDI file " + request.midi_path + " lasts too long for one WAV file: " +
            clock_text(total, request.sample_rate) + " with the tail, where one WAV file holds " +
            clock_text(most, request.sample_rate) + " at " + std::to_string(request.sample_rate) + " Hz");

    if (!std::filesystem::is_regular_file(request.plugin_path, missing))
        throw err::runtime_error("no plug-in at " + request.plugin_path);
    const files::filepath plugin_file(request.plugin_path);
    dynamic_vst_bundle_library library(plugin_file);
    offline_render_master master(request.sample_rate, request.block_size, schedule.tempo, schedule.numerator,
                                 schedule.denominator);
    std::unique_ptr<vst_plugin> plugin;
    try {
        plugin = std::make_unique<vst_plugin>(library, master);
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot load the plug-in " + request.plugin_path + ": " + e.what());
    }
    AEffect* effect = plugin->get_effect();
    if (!(effect->flags & effFlagsCanReplacing))
        throw err::runtime_error("the plug-in cannot process replacing: " + request.plugin_path);
    if (effect->numOutputs <= 0 || effect->numOutputs > 256)
        throw err::runtime_error("the plug-in has no outputs to record: " + request.plugin_path);

    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, float(request.sample_rate));
    plugin->dispatch(effSetBlockSize, 0, request.block_size);
    if (!request.instrument_path.empty()) load_instrument(*plugin, request.instrument_path);
    if (!request.state_path.empty()) save_state(*plugin, request.state_path);
    plugin->dispatch(effMainsChanged, 0, 1);
    plugin->dispatch(effStartProcess);

    const uint32_t channels = effect->numOutputs >= 2 ? 2 : 1;
    const std::size_t outputs = std::size_t(effect->numOutputs);
    std::vector<std::vector<float>> buffers(outputs, std::vector<float>(std::size_t(request.block_size)));
    std::vector<float*> output_pointers(outputs);
    for (std::size_t c = 0; c < outputs; ++c) output_pointers[c] = buffers[c].data();
    // Instruments get silent inputs, should they have any.
    std::vector<std::vector<float>> input_buffers(std::size_t(std::max(effect->numInputs, 0)),
                                                  std::vector<float>(std::size_t(request.block_size), 0.0f));
    std::vector<float*> input_pointers;
    for (auto& b : input_buffers) input_pointers.push_back(b.data());
    plugin->get_midi_destination().reserve_events(schedule.messages.size() + 1);
    midi::midi_message_list::reserve_nodes(int64_t(std::min<std::size_t>(schedule.messages.size(), 65536)));

    audiofiles::wave_file_writer writer(request.output_path, channels, request.sample_rate);
    std::size_t next = 0;
    midi::midi_message_list block_messages;
    for (uint64_t start = 0; start < total;) {
        const int32_t frames = int32_t(std::min<uint64_t>(uint64_t(request.block_size), total - start));
        master.set_block_start(start);
        block_messages.clear();
        while (next < schedule.messages.size() && schedule.messages[next].frame < start + uint64_t(frames)) {
            const timed_midi_message& m = schedule.messages[next++];
            block_messages.push_back(midi::midi_message(m.data, int32_t(m.frame - start)));
        }
        if (!block_messages.empty()) plugin->get_midi_destination().receive_messages(block_messages);
        plugin->process_replacing(input_pointers.empty() ? nullptr : input_pointers.data(), output_pointers.data(),
                                  frames);
        writer.write(output_pointers.data(), uint64_t(frames));
        // Between blocks this thread is the host's idle thread too, as a real host's would be.
        plugin->dispatch(effIdle);
        start += uint64_t(frames);
        if (progress) progress(double(start) / double(total));
    }
    plugin->dispatch(effStopProcess);
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin.reset();
    writer.finish();

    offline_render_result result;
    result.frames = writer.get_frames();
    result.channels = channels;
    result.midi_messages = schedule.messages.size();
    return result;
}

} // namespace vst
