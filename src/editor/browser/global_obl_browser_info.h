#pragma once
// The plug-in instance's holder of the editor's six content browsers (layers, layer sets,
// projects, sections, audio files, MIDI files): which one the browser page shows, the
// search, filters and recent searches of each. The browser controls hold it by pointer and
// never own it; so far they need no more of it than its name.
namespace quendel {

class global_obl_browser_info;

} // namespace quendel
