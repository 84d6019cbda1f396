// The value markers reader ('vlcc' with its 'vmrc' markers) on arbitrary payloads; what
// reads is written back, edited and queried the way the envelope and its editor do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/value_markers.h"

using dsp::modifier::value_markers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const chunks::chunk chunk = fuzz_input::chunk_from(data, size);
    value_markers markers(0.0, 99000.0, 0.0f, 1.0f, -100.0f, 100.0f, 1.0);
    try {
        markers.read_chunk(chunk);
    } catch (const err::exception&) {
    }
    std::string out(markers.chunk_size(), '\0');
    uint32_t written = 0;
    markers.write_chunk(out.data(), uint32_t(out.size()), written);
    for (double x = markers.next_marker_after(-1.0).position; x != -1.0; x = markers.next_marker_after(x).position)
        markers.find_release_from(x);
    markers.select_from(markers.end_position() / 2);
    markers.move_selected(-500.0);
    markers.move_selected(700.0);
    markers.remove_selected();
    return 0;
}
