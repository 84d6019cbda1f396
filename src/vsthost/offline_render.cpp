#include "vsthost/offline_render.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>

#include "audio/files/wave_file_writer.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"
#include "base/files/whole_file.h"
#include "base/platform/dynamic_link_library.h"
#include "modulation/midi_message.h"
#include "vsthost/oberlune_requests.h"
#include "vsthost/vst_error.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_plugin.h"

namespace vst {

namespace {

constexpr int32_t oberlune_unique_id = VST_FOUR_CC('z', 'r', 'l', '2');
constexpr int32_t max_block_size = 8192;
constexpr uint32_t max_sample_rate = 768000;
// After the file's end: below -120 dBFS is silence; this long of it ends the render; what still
// sounds at the bound fades out over the last fade_seconds.
constexpr float silence = 1e-6f;
constexpr double quiet_seconds = 0.5;
constexpr double fade_seconds = 0.1;
// Oberlune's outputs stop at +6 dBFS: a sample there was cut.
constexpr float oberlune_output_bound = 2.0f;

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

// A SoundFont ("RIFF" of form "sfbk") or a single WAV file is no instrument Oberlune plays:
// said with the way to one that is.
void refuse_what_is_no_instrument(const std::string& path) {
    const int fd = files::open_regular_file(path);
    if (fd < 0) return;
    char head[12] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got != 12 || std::memcmp(head, "RIFF", 4) != 0) return;
    if (std::memcmp(head + 8, "sfbk", 4) == 0)
        throw err::runtime_error("cannot load " + path +
                                 ": it is a SoundFont, which Oberlune does not play; give a folder of WAV files "
                                 "instead, each named by its root key (\"piano_C3.wav\", see --help)");
    if (std::memcmp(head + 8, "WAVE", 4) == 0)
        throw err::runtime_error("cannot load " + path +
                                 ": it is a single WAV file; an instrument of WAV files is a folder: put the file "
                                 "in a folder of its own, its name ending with its root key (\"piano_C3.wav\", see "
                                 "--help), and give the folder");
}

// A file the user may not write is kept as it is, as a player's own writer leaves it: the safe
// write would otherwise rename a new file onto it.
void refuse_read_only(const std::string& path, const char* what) {
    if (path.empty()) return;
    const std::string file = files::replacement_file::followed_path(path);
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const bool no_write_bit = (info.st_mode & 0222) == 0;
    if (!no_write_bit && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    throw err::runtime_error(std::string("cannot write ") + what + " " + path + ": " +
                             (no_write_bit ? "it is read-only (mode " : "you may not write it (mode ") + mode +
                             "), so it is not replaced");
}

// Why the plug-in file did not load, said for the person who named it: a file that is no shared
// library, one the system cannot load (the loader's reason), one without a VST entry.
std::string plugin_load_failure(const std::string& path, const err::exception& e) {
    const std::string start = "cannot load the plug-in " + path + ": ";
    if (dynamic_cast<const error::cannot_find_vst_plugin_entry*>(&e) != nullptr)
        return start + "it is a shared library but no VST plug-in (it has neither a \"VSTPluginMain\" nor a \"main\" entry)";
    const auto* unopened = dynamic_cast<const platform::error::cannot_open_dynamic_lib*>(&e);
    if (unopened == nullptr) return start + e.what();
    char head[4] = {};
    const int fd = files::open_regular_file(path);
    const bool elf = fd >= 0 && ::read(fd, head, sizeof head) == ssize_t(sizeof head) && std::memcmp(head, "\x7f" "ELF", 4) == 0;
    if (fd >= 0) ::close(fd);
    if (!elf)
        return start + "it is not a plug-in: a VST plug-in for Linux is a shared library (.so file), and this file is none";
    // The loader names the file first: said once.
    std::string reason = unopened->get_reason();
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    return start + "the system cannot load it as a shared library" + (reason.empty() ? std::string() : ": " + reason);
}

// The lines of the plug-in's answer to a request for lines (missing samples, load notes), and
// in count the number it told, which may be more than the lines that fitted.
std::vector<std::string> requested_lines(vst_plugin& plugin, intptr_t request, intptr_t& count) {
    count = 0;
    if (plugin.get_unique_id() != oberlune_unique_id) return {};
    std::vector<char> text(oberlune_request::missing_samples_text_size, 0);
    count = plugin.dispatch(effVendorSpecific, oberlune_request::vendor, request, text.data());
    std::vector<std::string> lines;
    const std::string all(text.data(), strnlen(text.data(), text.size()));
    for (std::size_t at = 0; count > 0 && at < all.size();) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        if (end > at) lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The samples the loaded instrument refers to that were not found, as the plug-in tells them:
// "3 samples of the instrument X were not found (the notes that play them are silent): a, b
// and c", at most ten named.
std::string missing_samples_warning(vst_plugin& plugin, const std::string& instrument) {
    intptr_t count = 0;
    std::vector<std::string> names = requested_lines(plugin, oberlune_request::get_missing_samples, count);
    if (count <= 0) return std::string();
    constexpr std::size_t most_named = 10;
    if (names.size() > most_named) names.resize(most_named);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size() && std::size_t(count) == names.size();
        list += i == 0 ? "" : last ? " and " : ", ";
        list += names[i];
    }
    if (std::size_t(count) > names.size()) list += " and " + std::to_string(std::size_t(count) - names.size()) + " more";
    return (count == 1 ? "1 sample" : std::to_string(count) + " samples") + " of the instrument " + instrument +
           (count == 1 ? " was" : " were") + " not found (the notes that play " + (count == 1 ? "it" : "them") +
           " are silent): " + list;
}

// The channels a folder instrument cannot follow as a General MIDI player would: notes on
// channel 10 (drums there) and program changes, each said once.
void warn_of_what_a_folder_cannot_follow(const midi_schedule& schedule, const std::string& midi_path,
                                         const std::function<void(std::string)>& warn) {
    if (schedule.note_channels & (1u << 9))
        warn("the MIDI file " + midi_path +
             " has notes on channel 10 (drums in General MIDI): the folder instrument plays them as its own notes");
    uint16_t programs = 0;
    // Program 0 (the first General MIDI sound) is the folder's one sound: followed already.
    for (const timed_midi_message& m : schedule.messages)
        if ((m.data[0] & 0xF0) == 0xC0 && m.data[1] != 0) programs = uint16_t(programs | 1u << (m.data[0] & 0x0F));
    if (programs != 0) {
        std::string channels;
        for (int c = 0; c < 16; ++c)
            if (programs & (1u << c)) channels += (channels.empty() ? "" : ", ") + std::to_string(c + 1);
        warn("the MIDI file " + midi_path + " changes programs (channel" +
             (channels.find(',') == std::string::npos ? " " : "s ") + channels +
             "): a folder instrument has one sound and ignores them");
    }
}

// The project to save, opened before the first block so that a target that cannot be written
// is refused before the render, and written once the WAV is whole.
class project_output {
public:
    project_output(const std::string& path, int stop_descriptor)
        : replacement_(path, files::replacement_file::devices_streamed), stop_descriptor_(stop_descriptor) {
        if (!replacement_.is_open()) fail(errno);
    }
    void write(const std::string& bytes) {
        if (replacement_.streams()) {
            if (!replacement_.write_stream(bytes.data(), bytes.size(), stop_descriptor_)) fail(errno);
        } else {
            try {
                files::hdd_file out(files::filepath(replacement_.get_path()), files::File_Write_Access);
                uint64_t written = 0;
                out.write(bytes.data(), bytes.size(), written);
                // On disk before the rename: a crash then leaves the old file or the whole new one.
                out.sync();
            } catch (const err::exception& e) {
                throw err::runtime_error("cannot write the project " + replacement_.get_target() + ": " +
                                         files::error::reason_in(e.what()));
            }
        }
        if (!replacement_.replace_target()) fail(errno);
    }

private:
    [[noreturn]] void fail(int system_error) const {
        throw err::runtime_error("cannot write the project " + replacement_.get_target() + ": " +
                                 files::replacement_file::reason(replacement_.get_target(), system_error));
    }

    files::replacement_file replacement_;
    int stop_descriptor_;
};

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
    std::string text = path;
    if (!plugin.dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::load_file, text.data()))
        throw err::runtime_error(plugin_error(plugin, "Oberlune could not load " + path));
}

// A folder instrument plays as a General MIDI player's parts: one for each channel the file
// has notes on, so that a controller acts on its own channel's notes alone.
void load_folder_parts(vst_plugin& plugin, const std::string& path, uint16_t note_channels) {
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

std::string state_chunk(vst_plugin& plugin, const std::string& path) {
    if (!(plugin.get_effect()->flags & effFlagsProgramChunks))
        throw err::runtime_error("the plug-in keeps no state chunk to save in " + path);
    void* data = nullptr;
    const intptr_t size = plugin.dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) throw err::runtime_error(plugin_error(plugin, "the plug-in gave no state for " + path));
    return std::string(static_cast<const char*>(data), std::size_t(size));
}

// A folder instrument's parts take a General MIDI System On as the channel messages of what it
// resets on every channel: the sound (CC 120: what sounds stops, as a player silences it), the
// controllers (CC 121), volume 100, pan centre, and the bend range of 2 semitones (RPN 0, then
// no RPN selected). One after the file's last message resets nothing that plays. A project
// hears no system exclusive.
std::vector<timed_midi_message> with_general_midi_resets(const midi_schedule& schedule) {
    static constexpr uint8_t reset[][2] = {{120, 0}, {121, 0}, {7, 100}, {10, 64},  {101, 0},
                                           {100, 0}, {6, 2},   {38, 0},  {101, 127}, {100, 127}};
    std::vector<timed_midi_message> messages;
    messages.reserve(schedule.messages.size() + schedule.general_midi_resets.size() * 16 * std::size(reset));
    std::size_t next = 0;
    for (const midi_schedule::reset& r : schedule.general_midi_resets) {
        if (r.before >= schedule.messages.size()) break;
        while (next < r.before) messages.push_back(schedule.messages[next++]);
        const uint64_t frame = r.frame;
        for (uint8_t channel = 0; channel < 16; ++channel)
            for (const auto& [controller, value] : reset)
                messages.push_back({frame, {uint8_t(0xB0 | channel), controller, value}});
    }
    messages.insert(messages.end(), schedule.messages.begin() + std::ptrdiff_t(next), schedule.messages.end());
    return messages;
}

// What a player sends when a file ends: on every channel the pedals up (sustain, sostenuto),
// then all notes off.
std::vector<timed_midi_message> end_of_file_messages(uint64_t frame) {
    std::vector<timed_midi_message> messages;
    for (uint8_t channel = 0; channel < 16; ++channel)
        for (const uint8_t controller : {64, 66, 123}) messages.push_back({frame, {uint8_t(0xB0 | channel), controller, 0}});
    return messages;
}

// Samples past full scale stay in the float WAV; a copy in whole numbers clips them unless it
// is made quieter by the peak's excess.
std::string clip_warning(const offline_render_result& result, const std::string& output) {
    const double peak_db = 20.0 * std::log10(double(result.peak));
    char text[160];
    std::snprintf(text, sizeof text, " are above 0 dBFS (peak %+.1f dBFS): the float WAV keeps them, but converting it "
                  "to 16 or 24 bits clips them unless it is lowered by %.1f dB or more", peak_db,
                  std::ceil(peak_db * 10.0) / 10.0);
    return std::to_string(result.clipped) + " samples of " + output + text;
}

// Samples at Oberlune's own output bound were cut there: the WAV holds them distorted. A folder
// instrument has no volume of its own: the MIDI file's velocities and volumes set its level.
std::string stop_warning(const offline_render_result& result, const std::string& output, bool folder_instrument) {
    char text[200];
    std::snprintf(text, sizeof text, " reached +%.1f dBFS, where Oberlune's output stops: they were cut there, and the "
                  "WAV keeps them distorted; ", 20.0 * std::log10(double(oberlune_output_bound)));
    const char* const advice = folder_instrument
                                   ? "lower the MIDI file's velocities and channel volumes (CC 7) and render again"
                                   : "lower the instrument's volume (or the MIDI file's velocities and volumes) and "
                                     "render again";
    return std::to_string(result.at_bound) + " samples of " + output + text + advice;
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

render_stopped::render_stopped(int signal_number, bool partly_written)
    : err::runtime_error("stopped by signal " + std::to_string(signal_number) +
                         (partly_written ? ": the WAV is written only in part" : ": nothing written")),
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

offline_render_result render_offline(const offline_render_request& request, const render_progress& progress,
                                     const render_warning& warned) {
    if (request.block_size <= 0 || request.block_size > max_block_size)
        throw err::runtime_error("the block size must be 1.." + std::to_string(max_block_size) + " frames");
    if (request.sample_rate < 8000 || request.sample_rate > max_sample_rate)
        throw err::runtime_error("the sample rate must be 8000.." + std::to_string(max_sample_rate) + " Hz");
    if (!(request.tail_seconds >= 0.0 && request.tail_seconds <= 3600.0))
        throw err::runtime_error("the tail must be 0..3600 seconds");

    offline_render_result result;
    // Each warning is told as soon as it is known: those of the file and the instrument before
    // the first block.
    const auto warn = [&](std::string text) {
        if (warned) warned(text);
        result.warnings.push_back(std::move(text));
    };
    const auto stopped = [&] {
        if (request.stop != nullptr)
            if (const int signal = request.stop->load(std::memory_order_relaxed); signal != 0) return signal;
        return 0;
    };
    refuse_writing_over_inputs(request);
    refuse_read_only(request.output_path, "the WAV file");
    refuse_read_only(request.state_path, "the project");
    std::error_code missing;
    const midi_schedule schedule =
        schedule_midi_file(read_file_bytes(request.midi_path, "MIDI file"), request.sample_rate, request.midi_path,
                           max_scheduled_messages, request.allow_truncated);
    // The file lasts to its last End of Track, later than its last message where it ends on a
    // rest; the tail follows.
    const uint64_t file_end = schedule.end_frame + 1;
    const uint64_t total = file_end + uint64_t(std::llround(request.tail_seconds * request.sample_rate));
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
        refuse_what_is_no_instrument(request.instrument_path);
        folder_instrument = std::filesystem::is_directory(request.instrument_path, missing);
    }
    const files::filepath plugin_file(request.plugin_path);
    dynamic_vst_bundle_library library(plugin_file);
    offline_render_master master(request.block_size, schedule.time);
    std::unique_ptr<vst_plugin> plugin;
    try {
        plugin = std::make_unique<vst_plugin>(library, master);
    } catch (const err::exception& e) {
        throw err::runtime_error(plugin_load_failure(request.plugin_path, e));
    }
    AEffect* effect = plugin->get_effect();
    // An effect renders silence from notes: nothing a render of a MIDI file wants.
    if (!(effect->flags & effFlagsIsSynth))
        throw err::runtime_error("the plug-in " + request.plugin_path +
                                 " is an effect, not an instrument: it plays no MIDI notes");
    if (!(effect->flags & effFlagsCanReplacing))
        throw err::runtime_error("the plug-in cannot process replacing: " + request.plugin_path);
    if (effect->numOutputs <= 0 || effect->numOutputs > 256)
        throw err::runtime_error("the plug-in has no outputs to record: " + request.plugin_path);
    const bool oberlune = plugin->get_unique_id() == oberlune_unique_id;
    if (!request.instrument_path.empty() && !oberlune)
        throw err::runtime_error("the plug-in is not Oberlune and cannot load " + request.instrument_path);

    // Every output is opened before the instrument loads and the first block renders: one that
    // cannot be written is refused now, not after the render. A device or pipe is written as the
    // render goes.
    const uint32_t channels = effect->numOutputs >= 2 ? 2 : 1;
    audiofiles::wave_file_writer writer(request.output_path, channels, request.sample_rate, request.stop_descriptor);
    std::unique_ptr<project_output> project;
    if (!request.state_path.empty()) project = std::make_unique<project_output>(request.state_path, request.stop_descriptor);

    if (!schedule.truncated.empty())
        warn("the MIDI file " + request.midi_path + " is truncated (" + schedule.truncated +
             "): the part that is there is played");
    if (folder_instrument) warn_of_what_a_folder_cannot_follow(schedule, request.midi_path, warn);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, float(request.sample_rate));
    plugin->dispatch(effSetBlockSize, 0, request.block_size);
    // The instrument alone plays: the user's autoload project, the plug-in's start state, goes.
    if (!request.instrument_path.empty() &&
        !plugin->dispatch(effVendorSpecific, oberlune_request::vendor, oberlune_request::start_empty))
        throw err::runtime_error(plugin_error(*plugin, "Oberlune could not start an empty project"));
    if (folder_instrument) load_folder_parts(*plugin, request.instrument_path, schedule.note_channels);
    else if (!request.instrument_path.empty()) load_instrument(*plugin, request.instrument_path);
    if (!request.instrument_path.empty()) {
        if (std::string missing = missing_samples_warning(*plugin, request.instrument_path); !missing.empty())
            warn(std::move(missing));
        intptr_t count = 0;
        for (std::string& note : requested_lines(*plugin, oberlune_request::get_load_notes, count)) warn(std::move(note));
    }
    if (const std::string unheard = unheard_channels(*plugin, schedule.note_channels); !unheard.empty())
        warn("the MIDI file " + request.midi_path + " has notes on " + unheard +
             " that no layer of the instrument listens on");
    // The instrument as it was loaded, not as the file's controllers leave it; written only
    // once the WAV is whole.
    const std::string state = request.state_path.empty() ? std::string() : state_chunk(*plugin, request.state_path);
    if (const int signal = stopped(); signal != 0) throw render_stopped(signal, writer.streams());
    plugin->dispatch(effMainsChanged, 0, 1);
    plugin->dispatch(effStartProcess);

    const std::size_t outputs = std::size_t(effect->numOutputs);
    std::vector<std::vector<float>> buffers(outputs, std::vector<float>(std::size_t(request.block_size)));
    std::vector<float*> output_pointers(outputs);
    for (std::size_t c = 0; c < outputs; ++c) output_pointers[c] = buffers[c].data();
    // Instruments get silent inputs, should they have any.
    std::vector<std::vector<float>> input_buffers(std::size_t(std::max(effect->numInputs, 0)),
                                                  std::vector<float>(std::size_t(request.block_size), 0.0f));
    std::vector<float*> input_pointers;
    for (auto& b : input_buffers) input_pointers.push_back(b.data());
    const std::vector<timed_midi_message> messages =
        folder_instrument ? with_general_midi_resets(schedule) : schedule.messages;
    const std::vector<timed_midi_message> ending = end_of_file_messages(file_end - 1);
    plugin->get_midi_destination().reserve_events(messages.size() + ending.size() + 1);
    midi::midi_message_list::reserve_nodes(int64_t(std::min<std::size_t>(messages.size(), 65536)));

    // After the file's end the render goes on until the sound has been silent for quiet_frames, at
    // most until total; what still sounds there fades out over the last fade_frames. The end is
    // the first frame where that holds, whatever the block size: a block that passes it is
    // written up to it.
    const uint64_t quiet_frames = uint64_t(std::llround(quiet_seconds * request.sample_rate));
    const uint64_t fade_frames = std::min<uint64_t>(total, uint64_t(std::llround(fade_seconds * request.sample_rate)));
    uint64_t sounding_until = 0; // the frame after the last one above the silence
    std::size_t next = 0, next_ending = 0;
    midi::midi_message_list block_messages;
    const auto quiet_long_enough = [&](uint64_t frame) {
        return frame > file_end && frame - std::max(sounding_until, file_end) >= quiet_frames;
    };
    uint64_t start = 0;
    bool ended = false;
    while (start < total && !ended && !quiet_long_enough(start)) {
        if (const int signal = stopped(); signal != 0) throw render_stopped(signal, writer.streams());
        const int32_t frames = int32_t(std::min<uint64_t>(uint64_t(request.block_size), total - start));
        const uint64_t block_end = start + uint64_t(frames);
        master.set_block_start(start);
        block_messages.clear();
        while (next < messages.size() && messages[next].frame < block_end) {
            const timed_midi_message& m = messages[next++];
            block_messages.push_back(midi::midi_message(m.data, int32_t(m.frame - start)));
        }
        // The file's own messages at the last frame come first.
        while (next == messages.size() && next_ending < ending.size() && ending[next_ending].frame < block_end) {
            const timed_midi_message& m = ending[next_ending++];
            block_messages.push_back(midi::midi_message(m.data, int32_t(m.frame - start)));
        }
        if (!block_messages.empty()) plugin->get_midi_destination().receive_messages(block_messages);
        plugin->process_replacing(input_pointers.empty() ? nullptr : input_pointers.data(), output_pointers.data(),
                                  frames);
        int32_t kept = frames;
        for (int32_t i = 0; i < frames; ++i) {
            const uint64_t frame = start + uint64_t(i);
            if (quiet_long_enough(frame)) {
                kept = i;
                ended = true;
                break;
            }
            // A raised cosine down to exactly 0 at the bound, the last frame.
            if (frame + fade_frames >= total) {
                const double left = double(total - 1 - frame) / double(std::max<uint64_t>(fade_frames - 1, 1));
                const float gain = float(0.5 - 0.5 * std::cos(std::numbers::pi * left));
                for (uint32_t c = 0; c < channels; ++c) output_pointers[c][i] *= gain;
            }
            for (uint32_t c = 0; c < channels; ++c) {
                const float magnitude = std::fabs(output_pointers[c][i]);
                if (magnitude > 1.0f) ++result.clipped;
                if (oberlune && magnitude >= oberlune_output_bound) ++result.at_bound;
                if (magnitude > result.peak) result.peak = magnitude;
                if (magnitude > silence) sounding_until = frame + 1;
            }
        }
        try {
            writer.write(output_pointers.data(), uint64_t(kept));
        } catch (const err::exception&) {
            // A wait for a reader that takes nothing, ended by the stop.
            if (const int signal = stopped(); signal != 0) throw render_stopped(signal, true);
            throw;
        }
        // Between blocks this thread is the host's idle thread too, as a real host's would be.
        plugin->dispatch(effIdle);
        start += uint64_t(kept);
        if (progress) progress(double(start) / double(total));
    }
    if (progress && start < total) progress(1.0);
    plugin->dispatch(effStopProcess);
    plugin->dispatch(effMainsChanged, 0, 0);
    if (const uint64_t refused = refused_voices(*plugin); refused != 0)
        warn(std::to_string(refused) + (refused == 1 ? " voice" : " voices") +
             " of the notes could not be started for want of memory: the output lacks them");
    plugin.reset();
    writer.finish();
    if (project) project->write(state);

    if (result.at_bound != 0) warn(stop_warning(result, request.output_path, folder_instrument));
    else if (result.clipped != 0) warn(clip_warning(result, request.output_path));
    if (result.peak <= silence)
        warn("the WAV file " + request.output_path + " is silent: no sample of it reaches -120 dBFS");
    result.frames = writer.get_frames();
    result.channels = channels;
    result.midi_messages = schedule.messages.size();
    return result;
}

} // namespace vst
