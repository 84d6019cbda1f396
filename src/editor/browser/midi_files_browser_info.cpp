#include "editor/browser/midi_files_browser_info.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/err/exception.h"
#include "base/files/hdd_file.h"
#include "base/strings/conversions.h"
#include "editor/browser/browser_kind_support.h"
#include "engine/sampler_engine.h"
#include "modulation/midi_file_importer.h"

namespace quendel {

namespace {

// ---- the MIDI comparators: names case-blind, ties by name -----------------------------------------

int compare_midi_names(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    return strings::compare_no_case_lexical(a.name, b.name);
}

bool midi_by_name(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    return compare_midi_names(a, b) < 0;
}

bool midi_by_date(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    return a.modified.compare(b.modified, tools::precision_millisecond) < 0;
}

bool midi_by_bars(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    if (a.bars != b.bars) return a.bars < b.bars;
    return compare_midi_names(a, b) < 0;
}

bool midi_by_meter(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    const auto& sa = a.midi_region.signature;
    const auto& sb = b.midi_region.signature;
    // The larger denominator first: 7/8 before 4/4.
    if (sa.denominator != sb.denominator) return sa.denominator > sb.denominator;
    if (sa.numerator != sb.numerator) return sa.numerator < sb.numerator;
    return compare_midi_names(a, b) < 0;
}

bool midi_by_tempo(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    if (a.midi_region.tempo != b.midi_region.tempo) return a.midi_region.tempo < b.midi_region.tempo;
    return compare_midi_names(a, b) < 0;
}

bool midi_by_folder(const browser_midi_files_item& a, const browser_midi_files_item& b) {
    const int folders = strings::compare_no_case_lexical(browser_sort_folder(a.path), browser_sort_folder(b.path));
    return folders != 0 ? folders < 0 : compare_midi_names(a, b) < 0;
}

// Sort column + 1: -1 (none), 0 ("Name"), 1 ("Last Modified"), 2, 3 ("Bars"), 4 ("Meter"),
// 5 ("BPM"), 6 to 9, 10 ("Path").
constexpr std::array<midi_files_browser_info::compare_function, 12> midi_comparators{
    midi_by_name, midi_by_name,  midi_by_date,  midi_by_name, midi_by_bars, midi_by_meter,
    midi_by_tempo, midi_by_name, midi_by_name, midi_by_name, midi_by_name, midi_by_folder,
};

} // namespace

// ---- the texts ------------------------------------------------------------------------------------

std::string midi_bars_text(const browser_midi_files_item& item) {
    return std::to_string(item.bars) + (item.bars == 1 ? " bar" : " bars");
}

std::string midi_meter_text(const midi::midi_region& region) {
    if (region.signature.numerator == 0 || region.signature.denominator == 0) return std::string();
    return std::to_string(region.signature.numerator) + " / " + std::to_string(region.signature.denominator);
}

std::string midi_meter_search_text(const midi::midi_region& region) {
    const std::string meter = midi_meter_text(region);
    if (meter.empty()) return meter;
    return meter + " " + std::to_string(region.signature.numerator) + "/" +
           std::to_string(region.signature.denominator);
}

std::string midi_tempo_text(const midi::midi_region& region) {
    std::string text;
    strings::append_fixed(text, 1, double(region.tempo));
    return text + " bpm";
}

std::string midi_info_text(const browser_midi_files_item& item) {
    return midi_bars_text(item) + ", " + midi_meter_text(item.midi_region) + " , " + midi_tempo_text(item.midi_region);
}

namespace {

// An unread file's region: no meter a file could have, no tempo, so such files sort apart.
void midi_prepare_unread_region(midi::midi_region& region) {
    region.signature.numerator = 1;
    region.signature.set_denominator(32);
    region.change_counter += 2;
    region.tempo = 0.0f;
}

} // namespace

// ---- the item -------------------------------------------------------------------------------------

browser_midi_files_item::browser_midi_files_item(std::string item_path, std::string item_name,
                                                 files::filepath item_file, uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), std::move(item_file), item_flags) {
    midi_prepare_unread_region(midi_region);
    read_midi_info();
}

browser_midi_files_item::browser_midi_files_item(std::string item_path, std::string item_name,
                                                 const files::browser_entry& entry, uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), entry, item_flags) {
    midi_prepare_unread_region(midi_region);
    read_midi_info(entry.size);
}

browser_midi_files_item::~browser_midi_files_item() = default;

void browser_midi_files_item::read_midi_info(int64_t known_size) {
    if (info_read || file.is_folder() || !file.is_valid()) return;
    try {
        files::hdd_file in(file, files::File_Read_Access);
        char signature[4];
        if (in.read_at(signature, 0, 4) != 4 || std::memcmp(signature, "MThd", 4) != 0) return;
        const uint64_t size = known_size >= 0 ? uint64_t(known_size) : in.size();
        if (size >= uint64_t(largest_read)) {
            err::log("midi browser: a file of " + std::to_string(size) + " bytes is not read: \"" + file.get_path() +
                         "\"",
                     err::log_level_warning, err::log_file_and_console);
            return;
        }
        std::string bytes(std::size_t(size), '\0');
        bytes.resize(std::size_t(in.read_at(bytes.data(), 0, size)));
        midi::midi_region region(960);
        midi_file_importer::file_timing timing;
        midi_file_importer::import(bytes, region, SIZE_MAX, &timing);
        midi_region.assign_and_rebuild(region);
        bars = midi_file_importer::count_bars(timing, region.resolution);
        info_read = true;
    } catch (...) {
        // Not a file the browser can show: its MIDI columns stay empty.
    }
}

std::shared_ptr<files::basic_browser_item> browser_midi_files_item::refresh(const files::browser_entry& now) const {
    if (now.modified.compare(modified, tools::precision_millisecond) == 0) return nullptr;
    return std::make_shared<browser_midi_files_item>(path, disk_name(), now, flags & files::browser_flag_alias);
}

// ---- the information ------------------------------------------------------------------------------

midi_files_browser_info::midi_files_browser_info(const files::filepath& root_folder, files::file_access& access,
                                                 settings::oberlune_libraries& library_list, sampler_engine& sampler)
    : obl_browser_info(root_folder), file_access(access), libraries(library_list), engine(sampler) {
    update_sort_function();
    reset_home_tree();
}

midi_files_browser_info::~midi_files_browser_info() { stop_worker(); }

void midi_files_browser_info::fill_scan_context(files::browser_scan_context& context) {
    obl_browser_info::fill_scan_context(context);
    fill_library_context(context, engine, libraries);
}

std::vector<files::filepath> midi_files_browser_info::get_roots(const files::browser_scan_context& context) const {
    return browser_kind_roots(file_access, context, "midi files", false);
}

void midi_files_browser_info::build_home_tree(const files::browser_scan_context& context) {
    browse_browser_roots(*this, get_roots(context), context);
}

void midi_files_browser_info::search(int32_t budget, const files::browser_scan_context& context) {
    search_browser_roots(*this, get_roots(context), budget, context);
}

void midi_files_browser_info::update_sort_function() { set_compare_function(midi_files_comparator(sort_column)); }

bool midi_files_browser_info::match_search_word(const browser_midi_files_item& item, const std::string& word,
                                                int32_t search_type) const {
    const bool all = search_type == -1;
    if ((all || search_type == 0) && contains_no_case(item.name, word)) return true;
    if ((all || search_type == 1) && contains_no_case(format_date(item.modified, reference_date), word)) return true;
    if (!item.info_read) return false;
    if ((all || search_type == 3) && contains_no_case(midi_bars_text(item), word)) return true;
    if ((all || search_type == 4) && contains_no_case(midi_meter_search_text(item.midi_region), word)) return true;
    if ((all || search_type == 5) && contains_no_case(midi_tempo_text(item.midi_region), word)) return true;
    return search_type == 10 && contains_no_case(browser_item_folder(item.path), word);
}

bool midi_files_browser_info::accept_item(browser_midi_files_item& item, const files::browser_scan_context& context) {
    if (context.words.empty()) return item.info_read;
    for (const std::string& word : context.words)
        if (!match_search_word(item, word, context.search_type)) return false;
    return true;
}

midi_files_browser_info::compare_function midi_files_comparator(int32_t sort_column) {
    const int32_t index = sort_column + 1;
    return index >= 0 && index < int32_t(midi_comparators.size()) ? midi_comparators[std::size_t(index)]
                                                                    : &midi_by_name;
}

} // namespace quendel
