#include "vsthost/offline_render.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "audio/files/wave_file_writer.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"
#include "base/files/whole_file.h"
#include "modulation/midi_message.h"
#include "vsthost/oberlune_requests.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_plugin.h"

namespace vst {

namespace {

constexpr int32_t oberlune_unique_id = VST_FOUR_CC('z', 'r', 'l', '2');
constexpr int32_t max_block_size = 8192;
constexpr uint32_t max_sample_rate = 768000;

// Why a path cannot be read as a file: the system's reason, or what it is instead.
std::string unreadable_reason(const std::string& path, int system_error) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
        if (!S_ISREG(info.st_mode)) return "it is a device, pipe or socket, not a file";
    }
    return std::strerror(system_error);
}

std::string read_file_bytes(const std::string& path, const char* what) {
    const auto fail = [&](const std::string& why) {
        return err::runtime_error(std::string("cannot read the ") + what + " " + path + ": " + why);
    };
    const int fd = files::open_regular_file(path);
    if (fd < 0) throw fail(unreadable_reason(path, errno));
    std::string bytes;
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int saved = errno;
            ::close(fd);
            throw fail(std::strerror(saved));
        }
        if (got == 0) break;
        bytes.append(piece, std::size_t(got));
    }
    ::close(fd);
    return bytes;
}

// An instrument the plug-in would refuse with its own words: said here with the system's reason.
void check_instrument_readable(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return; // the plug-in names a missing one itself
    if (S_ISDIR(info.st_mode)) {
        DIR* folder = ::opendir(path.c_str());
        if (folder == nullptr)
            throw err::runtime_error("cannot read the folder " + path + ": " + std::strerror(errno));
        ::closedir(folder);
        return;
    }
    const int fd = files::open_regular_file(path);
    if (fd < 0) throw err::runtime_error("cannot read the instrument " + path + ": " + unreadable_reason(path, errno));
    ::close(fd);
}

// The channels a folder instrument cannot follow as a General MIDI player would: notes on
// channel 10 (drums there) and program changes, each said once.
void warn_of_what_a_folder_cannot_follow(const midi_schedule& schedule, const std::string& midi_path,
                                         std::vector<std::string>& warnings) {
    if (schedule.note_channels & (1u << 9))
        warnings.push_back("the MIDI file " + midi_path +
                           " has notes on channel 10 (drums in General MIDI): the folder instrument plays them "
                           "as its own notes");
    uint16_t programs = 0;
    for (const timed_midi_message& m : schedule.messages)
        if ((m.data[0] & 0xF0) == 0xC0) programs = uint16_t(programs | 1u << (m.data[0] & 0x0F));
    if (programs != 0) {
        std::string channels;
        for (int c = 0; c < 16; ++c)
            if (programs & (1u << c)) channels += (channels.empty() ? "" : ", ") + std::to_string(c + 1);
        warnings.push_back("the MIDI file " + midi_path + " changes programs (channel" +
                           (channels.find(',') == std::string::npos ? " " : "s ") + channels +
                           "): a folder instrument has one sound and ignores them");
    }
}

void write_file_bytes(const std::string& path, const void* data, std::size_t size) {
    files::replacement_file replacement(path);
    if (!replacement.is_open())
        throw err::runtime_error("cannot write the project " + path + ": " + files::error::system_reason(errno));
    try {
        files::hdd_file out(files::filepath(replacement.get_path()), files::File_Write_Access);
        uint64_t written = 0;
        out.write(data, size, written);
        // On disk before the rename: a crash then leaves the old file or the whole new one.
        out.sync();
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot write the project " + path + ": " + files::error::reason_in(e.what()));
    }
    if (!replacement.replace_target())
        throw err::runtime_error("cannot write the project " + path + ": " + files::error::system_reason(errno));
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

// A folder instrument plays as a General MIDI player's parts: one for each channel the file
// has notes on, so that a controller acts on its own channel's notes alone.
void load_folder_parts(vst_plugin& plugin, const std::string& path, uint16_t note_channels) {
    if (plugin.get_unique_id() != oberlune_unique_id)
        throw err::runtime_error("the plug-in is not Oberlune and cannot load " + path);
    oberlune_request::folder_parts parts;
    parts.path = path.c_str();
    parts.channels = note_channels;
    if (!plugin.dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::load_folder_parts, &parts))
        throw err::runtime_error(plugin_error(plugin, "Oberlune could not load " + path));
}

// The channels ("channel 3", "channels 2, 5 and 16") of the file's notes that no layer of
// Oberlune hears; empty for another plug-in, which cannot tell.
std::string unheard_channels(vst_plugin& plugin, uint16_t note_channels) {
    if (plugin.get_unique_id() != oberlune_unique_id) return std::string();
    uint32_t heard = 0;
    if (!plugin.dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::get_heard_channels, &heard))
        return std::string();
    const uint32_t unheard = note_channels & ~heard & 0xFFFFu;
    std::vector<int> numbers;
    for (int c = 0; c < 16; ++c)
        if (unheard & (1u << c)) numbers.push_back(c + 1);
    if (numbers.empty()) return std::string();
    std::string text = numbers.size() == 1 ? "channel " : "channels ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

// Voices of the file's notes that Oberlune could not start; 0 for another plug-in, which cannot tell.
uint64_t refused_voices(vst_plugin& plugin) {
    uint64_t refused = 0;
    if (plugin.get_unique_id() != oberlune_unique_id ||
        !plugin.dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::get_refused_voices, &refused))
        return 0;
    return refused;
}

void save_state(vst_plugin& plugin, const std::string& path) {
    if (!(plugin.get_effect()->flags & effFlagsProgramChunks))
        throw err::runtime_error("the plug-in keeps no state chunk to save in " + path);
    void* data = nullptr;
    const intptr_t size = plugin.dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) throw err::runtime_error(plugin_error(plugin, "the plug-in gave no state for " + path));
    write_file_bytes(path, data, std::size_t(size));
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

// What the render writes must not take the place of what it reads: the MIDI file, the plug-in
// or the instrument's file (a folder instrument's files).
void refuse_writing_over_inputs(const offline_render_request& request) {
    std::vector<std::pair<std::string, std::string>> inputs = {{request.midi_path, "the MIDI file"},
                                                               {request.plugin_path, "the plug-in"},
                                                               {request.instrument_path, "the instrument"}};
    std::error_code error;
    if (!request.instrument_path.empty() && std::filesystem::is_directory(request.instrument_path, error))
        for (const auto& item : std::filesystem::directory_iterator(request.instrument_path, error))
            inputs.push_back({item.path().string(), "a file of the instrument"});
    const auto check = [&](const std::string& output, const char* what) {
        for (const auto& [input, name] : inputs)
            if (same_file(output, input))
                throw err::runtime_error(std::string(what) + " " + output + " is " + name +
                                         " the render reads; name another file");
    };
    check(request.output_path, "the output");
    check(request.state_path, "the project to save");
    const bool one_file = !request.state_path.empty() && (request.output_path == request.state_path ||
                                                          same_file(request.output_path, request.state_path));
    if (one_file)
        throw err::runtime_error("the output and the project to save are one file: " + request.output_path);
}

} // namespace

render_stopped::render_stopped(int signal_number)
    : err::runtime_error("stopped by signal " + std::to_string(signal_number) + ": nothing written"),
      signal_(signal_number) {}

// ---- host time ---------------------------------------------------------------------------------

offline_render_master::offline_render_master(int32_t block_size, const midi_time_map& time)
    : block_size_(block_size), time_(time) {
    set_sample_rate(float(time.get_sample_rate()));
    set_block_start(0);
}

void offline_render_master::set_block_start(uint64_t frame) noexcept {
    const midi_time_map::position at = time_.at_frame(double(frame));
    VstTimeInfo info = get_time_info();
    info.samplePos = double(frame);
    info.sampleRate = time_.get_sample_rate();
    info.tempo = at.tempo;
    info.ppqPos = at.beat;
    info.barStartPos = at.bar_start;
    info.timeSigNumerator = at.numerator;
    info.timeSigDenominator = at.denominator;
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

    refuse_writing_over_inputs(request);
    std::error_code missing;
    const midi_schedule schedule =
        schedule_midi_file(read_file_bytes(request.midi_path, "MIDI file"), request.sample_rate, request.midi_path,
                           max_scheduled_messages, request.allow_truncated);
    offline_render_result result;
    if (!schedule.truncated.empty())
        result.warnings.push_back("the MIDI file " + request.midi_path + " is truncated (" + schedule.truncated +
                                  "): the part that is there is played");
    const uint64_t total = schedule.messages.back().frame + 1 + uint64_t(std::llround(request.tail_seconds * request.sample_rate));
    // Refused before hours of rendering, not when the WAV file overflows.
    const uint64_t most = (uint64_t(0xFFFFFFFF) - audiofiles::wave_file_writer::header_bytes) / 8;
    if (total > most)
        throw err::runtime_error(
            "the MIDI file " + request.midi_path + " lasts too long for one WAV file: " +
            clock_text(total, request.sample_rate) + " with the tail, where one WAV file holds " +
            clock_text(most, request.sample_rate) + " at " + std::to_string(request.sample_rate) + " Hz");

    if (!std::filesystem::is_regular_file(request.plugin_path, missing))
        throw err::runtime_error("no plug-in at " + request.plugin_path +
                                 " (name it with --plugin <file> or the OBERLUNE_PLUGIN variable)");
    bool folder_instrument = false;
    if (!request.instrument_path.empty()) {
        check_instrument_readable(request.instrument_path);
        folder_instrument = std::filesystem::is_directory(request.instrument_path, missing);
    }
    if (folder_instrument) warn_of_what_a_folder_cannot_follow(schedule, request.midi_path, result.warnings);
    const files::filepath plugin_file(request.plugin_path);
    dynamic_vst_bundle_library library(plugin_file);
    offline_render_master master(request.block_size, schedule.time);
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
    if (folder_instrument) load_folder_parts(*plugin, request.instrument_path, schedule.note_channels);
    else if (!request.instrument_path.empty()) load_instrument(*plugin, request.instrument_path);
    if (const std::string unheard = unheard_channels(*plugin, schedule.note_channels); !unheard.empty())
        result.warnings.push_back("the MIDI file " + request.midi_path + " has notes on " + unheard +
                                  " that no layer of the instrument listens on");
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
        if (request.stop != nullptr)
            if (const int signal = request.stop->load(std::memory_order_relaxed); signal != 0) throw render_stopped(signal);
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
        for (uint32_t c = 0; c < channels; ++c)
            for (int32_t i = 0; i < frames; ++i) {
                const float magnitude = std::fabs(output_pointers[c][i]);
                if (magnitude > 1.0f) ++result.clipped;
                if (magnitude > result.peak) result.peak = magnitude;
            }
        writer.write(output_pointers.data(), uint64_t(frames));
        // Between blocks this thread is the host's idle thread too, as a real host's would be.
        plugin->dispatch(effIdle);
        start += uint64_t(frames);
        if (progress) progress(double(start) / double(total));
    }
    plugin->dispatch(effStopProcess);
    plugin->dispatch(effMainsChanged, 0, 0);
    if (const uint64_t refused = refused_voices(*plugin); refused != 0)
        result.warnings.push_back(std::to_string(refused) + (refused == 1 ? " voice" : " voices") +
                                  " of the notes could not be started for want of memory: the output lacks them");
    plugin.reset();
    writer.finish();

    if (result.clipped != 0) {
        char peak[32];
        std::snprintf(peak, sizeof peak, "%+.1f", 20.0 * std::log10(double(result.peak)));
        result.warnings.push_back(std::to_string(result.clipped) + " samples of " + request.output_path +
                                  " are above 0 dBFS (peak " + peak +
                                  " dBFS): a player that takes the WAV as fixed point clips them; lower the layer's "
                                  "volume");
    }
    result.frames = writer.get_frames();
    result.channels = channels;
    result.midi_messages = schedule.messages.size();
    return result;
}

} // namespace vst
