#include "base/files/packed_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/err/assert.h"
#include "base/files/file_test_support.h"
#include "base/files/memory_file.h"
#include "base/files/sub_file.h"
#include "base/sync/log_capture.h"
#include "base/test_temp_folder.h"

namespace {

using files::package::item_handle;
using testing_support::temp_folder;

// A package whose container is a memory file; items are windows of it, as the formats make them.
class test_package : public files::package::packed_dir {
public:
    using packed_dir::add_folder;
    using packed_dir::add_item;

    // Appends the bytes to the container and the item to the table.
    void add(const std::string& name, int64_t folder_id, const std::string& bytes) {
        const int64_t offset = int64_t(container_->size());
        container_->seek(0, files::seek_from_end);
        if (!bytes.empty()) testing_support::write_bytes(*container_, bytes);
        add_item(name, folder_id, offset, int64_t(bytes.size()));
    }
    // open_file gives this file for the key instead of the window.
    void replace(int64_t key, files::file_ptr file) { replacements_[key] = std::move(file); }

    files::file_ptr open_file(const item_handle& _item) override {
        CORVATH_ASSERT(_item.valid());
        if (_item.key >= int64_t(get_items().size())) return nullptr;
        if (replacements_.count(_item.key)) return replacements_[_item.key];
        const item_record& item = get_items()[std::size_t(_item.key)];
        return files::file_ptr(
            new files::sub_file(container_->clone(), uint64_t(item.offset), uint64_t(item.size)));
    }

private:
    files::file_ptr container_{new files::memory_file()};
    std::map<int64_t, files::file_ptr> replacements_;
};

class collected_folders : public files::package::search_callback {
public:
    void found(const std::string& folder_path, const std::string& file_name) override {
        calls.emplace_back(folder_path, file_name);
    }
    std::vector<std::pair<std::string, std::string>> calls;
};

// Every item below root, as "relative path=contents", in name order.
std::vector<std::string> tree_of(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory())
            out.push_back(std::filesystem::relative(entry.path(), root).string() + "=" +
                          temp_folder::read(entry.path().string()));
    std::sort(out.begin(), out.end());
    return out;
}

bool operator==(const item_handle& a, const item_handle& b) {
    return a.folder_id == b.folder_id && a.key == b.key;
}

TEST(PackedDir, LookupIgnoresCaseAndSearchesOnlyTheFirstMatchingFolder) {
    test_package package;
    package.add_folder("Drums", 1);
    package.add_folder("drums", 2);
    package.add_folder("Keys", -1);
    package.add_folder("", 0);
    package.add("Kick.WAV", 1, "kick");
    package.add("snare.wav", 2, "snare");
    package.add("pad.wav", -1, "pad");
    package.add("root.wav", 0, "root");

    const struct {
        std::string folder;
        std::string name;
        item_handle expected;
    } cases[] = {
        {"drums", "kick.wav", {1, 0}},    {"DRUMS", "KICK.wav", {1, 0}},
        {"drums", "snare.wav", {-1, -1}}, // in the second "drums", never searched
        {"Keys", "pad.wav", {-1, -1}},    // a folder without an id
        {"", "ROOT.WAV", {0, 3}},         {"Drums", "kick.wa", {-1, -1}},
        {"Bass", "kick.wav", {-1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(package.find_item(c.folder, c.name) == c.expected) << c.folder << "/" << c.name;

    const files::file_ptr kick = package.open_file(package.find_item("drums", "kick.wav"));
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(testing_support::read_bytes(*kick, 100), "kick");
    EXPECT_FALSE(item_handle().valid());
}

TEST(PackedDir, EnumerateReportsEveryFolderInItemOrder) {
    test_package package;
    package.add_folder("Drums/Electro", 3);
    package.add_folder("Drums", 1);
    package.add_folder("Drums/Acoustic", 2);
    package.add("kick.wav", 2, "a");
    package.add("snare.wav", 1, "s");
    package.add("KICK.WAV", 1, "b");
    package.add("kick.wav", 9, "no folder record");
    package.add("Kick.wav", 3, "c");
    collected_folders found;
    package.enumerate("kick.wav", found);
    EXPECT_EQ(found.calls,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Drums/Acoustic", "kick.wav"}, {"Drums", "kick.wav"}, {"Drums/Electro", "kick.wav"}}));
}

TEST(PackedDir, UnpackWritesEveryItemInItsFolder) {
    temp_folder tmp;
    tmp.folder("target");
    test_package package;
    package.add_folder("Drums", 1);
    package.add_folder("Drums/Electro", 2);
    package.add("Kick.wav", 1, "kick");
    package.add("Zap.wav", 2, "zap");
    package.add("orphan.txt", 7, "no folder record: the target itself");
    package.add("empty.bin", 1, "");
    // Larger than one copy piece, and not a multiple of it.
    std::string big((1u << 20) + 5, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 131 % 251);
    package.add("big.bin", 2, big);

    package.unpack(files::filepath(tmp / "target"));
    EXPECT_EQ(tree_of(tmp / "target"),
              (std::vector<std::string>{
                  "Drums/Electro/Zap.wav=zap", "Drums/Electro/big.bin=" + big, "Drums/Kick.wav=kick",
                  "Drums/empty.bin=", "orphan.txt=no folder record: the target itself"}));
}

TEST(PackedDir, HostileNamesAreRefusedAndNothingIsWrittenOutsideTheTarget) {
    temp_folder tmp;
    tmp.folder("target");
    test_package package;
    int64_t id = 0;
    for (const char* path : {"../out", "/abs", "a/../../out", "C:\\x", "..\\up", ".", "sub/./x"}) {
        package.add_folder(path, ++id);
        package.add("ok.txt", id, std::string("under ") + path);
    }
    package.add_folder("", 100);
    for (const std::string& name : std::vector<std::string>{"../evil.txt", "a/b.txt", "..", ".", "",
                                                            "x\\y.txt", std::string("nul\0.txt", 8)})
        package.add(name, 100, "evil");
    package.add("good.txt", 100, "good");

    test_support::log_capture log;
    package.unpack(files::filepath(tmp / "target"));
    EXPECT_EQ(tree_of(tmp.path()), (std::vector<std::string>{"target/good.txt=good"}));
    EXPECT_FALSE(std::filesystem::exists("/abs"));
    EXPECT_EQ(log.at_level(4).size(), 14u);
}

// A file that claims more bytes than it has.
class short_file : public files::memory_file {
public:
    uint64_t size() override { return 10; }
};

TEST(PackedDir, CorruptNumbersAndFailingItemsAreLeftOutAndTheRestWritten) {
    temp_folder tmp;
    tmp.folder("target");
    test_package package;
    test_support::log_capture log;
    EXPECT_FALSE(package.add_item("negative size", 0, 0, -1));
    EXPECT_FALSE(package.add_item("negative offset", 0, -5, 1));
    EXPECT_FALSE(package.add_item("overflow", 0, INT64_MAX - 2, 3));
    EXPECT_TRUE(package.get_items().empty());
    EXPECT_EQ(log.at_level(4).size(), 3u);

    package.add("window too small.wav", 0, "0123456789");
    package.add("ends early.wav", 0, "0123456789");
    package.add("after.wav", 0, "still written");
    package.replace(0, files::file_ptr(new files::memory_file()));
    files::file_ptr early(new short_file());
    testing_support::write_bytes(*early, "01234");
    package.replace(1, early);

    package.unpack(files::filepath(tmp / "target"));
    // No partial file under an item's name, and no temporary file left behind.
    EXPECT_EQ(tree_of(tmp / "target"), (std::vector<std::string>{"after.wav=still written"}));
    EXPECT_EQ(log.at_level(4).size(), 5u);
}

} // namespace
