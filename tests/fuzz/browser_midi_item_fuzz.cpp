// The MIDI browser's read of a file on arbitrary bytes, as a scan reads every file it lists:
// a Standard MIDI File read whole into the item's region, or nothing read; never a read past
// its end, never a hang. What was read is shown as the browser's columns show it.
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "browser_item_input.h"
#include "editor/browser/midi_files_browser_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_browser::input_file(data, size);
    try {
        const quendel::browser_midi_files_item item("/x.mid", "x.mid", files::filepath(path), 0);
        if (item.info_read) {
            (void)quendel::midi_info_text(item);
            (void)quendel::midi_bars_text(item);
            (void)quendel::midi_meter_text(item.midi_region);
            (void)quendel::midi_tempo_text(item.midi_region);
        }
    } catch (const err::exception&) {
        // A file that cannot be read is skipped by the scan.
    }
    return 0;
}
