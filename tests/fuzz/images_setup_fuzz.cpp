// The layer picture menu's setup file ("images_setup.txt", scrambled in the bundle) on arbitrary
// plain text, scrambled here as the bundle's tool scrambles it: the menu tree is built or the
// file refused, never a crash; then the menu is prepared and stepped through as the editor does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/files/memory_file.h"
#include "base/memory/intrusive_ptr.h"
#include "editor/mapping/layer_image_menu.h"
#include "plugin_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    cryption::easy_crypt::apply(bytes.data(), bytes.size(), 0, 0, (int64_t(1) << 31) - 1, cryption::resource_file_key());
    files::memory_file setup;
    uint64_t written = 0;
    if (!bytes.empty()) setup.write(bytes.data(), bytes.size(), written);
    setup.seek(0, files::seek_from_start);
    const memory::intrusive_ptr<VST::quendel::layer_image_menu> menu(
        new VST::quendel::layer_image_menu(fuzz_plugin::plugin::get().engine(), setup));
    menu->prepare(nullptr, platform::gui::CPoint());
    for (int i = 0; i < 4; ++i) menu->select_next_picture();
    menu->select_previous_picture();
    return 0;
}
