// The preset menus' items: the single-text item doubles its label as the short label, a
// preset item carries its kind and a copy of the URL, and the items of exactly that size come
// from their pool while larger (derived) ones go to the heap, each returned where it came from.
#include <gtest/gtest.h>

#include <string>

#include "base/memory/quick_allocator.h"
#include "controls/option_menu.h"
#include "editor/menus/presets_url_base_menu.h"

namespace {

using preset_menu_item = platform::option_menu::menu_item_ex<VST::quendel::preset_item>;

// A derived item, larger than the pool's blocks.
struct tagged_preset_item : preset_menu_item {
    using preset_menu_item::preset_menu_item;
    char extra[64] = {};
};

memory::quick_allocator_impl& preset_item_pool() {
    return memory::get_quick_allocator(sizeof(preset_menu_item), 1024, 1);
}

TEST(PresetItemPool, TheSingleTextItemAndThePresetItemsCopy) {
    const platform::option_menu::menu_item plain("Warm Pad", platform::option_menu::separator);
    EXPECT_EQ(plain.label, "Warm Pad");
    EXPECT_EQ(plain.short_label, "Warm Pad");
    EXPECT_EQ(plain.flags, platform::option_menu::separator);
    VST::quendel::preset_item source{VST::quendel::preset_file, "com.files.main/presets/Arpeggiator/Up.qwp"};
    const preset_menu_item item("Up", 0, source);
    source.url.clear();
    EXPECT_EQ(item.data.kind, VST::quendel::preset_file);
    EXPECT_EQ(item.data.url, "com.files.main/presets/Arpeggiator/Up.qwp");
    EXPECT_EQ(item.short_label, "Up");
}

TEST(PresetItemPool, PoolBlocksAndHeapBlocksNeverMix) {
    memory::quick_allocator_impl& pool = preset_item_pool();
    const int64_t before = pool.get_bytes_in_use();
    auto* pooled = new preset_menu_item("a", 0, VST::quendel::preset_item{1, "x"});
    EXPECT_EQ(pool.get_bytes_in_use(), before + int64_t(pool.get_element_size()));
    auto* heap = new tagged_preset_item("b", 0, VST::quendel::preset_item{2, "y"});
    EXPECT_EQ(pool.get_bytes_in_use(), before + int64_t(pool.get_element_size())) << "a larger item is the heap's";
    delete heap;  // through the sized delete: back to the heap (the sanitizer checks the pairing)
    EXPECT_EQ(pool.get_bytes_in_use(), before + int64_t(pool.get_element_size()));
    delete pooled;
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

} // namespace
