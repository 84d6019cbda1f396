#include "audio/packages/qwsi_package.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/packages/package_error.h"
#include "audio/packages/package_test_support.h"
#include "audio/packages/qwsi_test_writer.h"
#include "base/test_temp_folder.h"

namespace {

using quendel::filez::qwsi_package;
using testing_support::be32;
using testing_support::qwsi_entry;
using testing_support::temp_folder;

class collected : public files::package::search_callback {
public:
    void found(const std::string& folder_path, const std::string& file_name) override {
        calls.emplace_back(folder_path, file_name);
    }
    std::vector<std::pair<std::string, std::string>> calls;
};

const std::vector<qwsi_entry> library = {
    {"Strings/Violin/C3.wav", "violin c3"},
    {"Strings/Cello/C3.wav", "cello c3 bytes"},
    {"Strings/Violin/D3.wav", "violin d3"},
    {"Kick.wav", ""},
};

// Every entry is found in its folder and reads back its bytes.
void expect_library(qwsi_package& package) {
    for (const qwsi_entry& e : library) {
        const std::size_t slash = e.path.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : e.path.substr(0, slash);
        const files::package::item_handle item = package.find_item(folder, e.path.substr(slash + 1));
        ASSERT_TRUE(item.valid()) << e.path;
        EXPECT_EQ(testing_support::read_item(package.open_file(item)), e.bytes) << e.path;
    }
}

TEST(QwsiPackage, ReadsBackWhatTheWriterPacked) {
    temp_folder tmp;
    qwsi_package package(testing_support::open_for_reading(tmp.file("lib.qwsi", testing_support::qwsi_file(library))));
    EXPECT_EQ(package.get_version(), 1000u);
    expect_library(package);

    // Each folder of the directory is a folder of its own, in order of appearance.
    std::vector<std::string> folders;
    for (const auto& f : package.get_folders()) folders.push_back(f.path + "#" + std::to_string(f.id));
    EXPECT_EQ(folders, (std::vector<std::string>{"Strings/Violin#0", "Strings/Cello#1", "#2"}));
    EXPECT_FALSE(package.find_item("Strings/Violin", "Kick.wav").valid());
    EXPECT_TRUE(package.find_item("strings/cello", "c3.WAV").valid());

    collected found;
    package.enumerate("c3.wav", found);
    EXPECT_EQ(found.calls, (std::vector<std::pair<std::string, std::string>>{{"Strings/Violin", "c3.wav"},
                                                                            {"Strings/Cello", "c3.wav"}}));
    // Keys beyond the table open nothing.
    EXPECT_EQ(package.open_file({0, 99}).get(), nullptr);
}

TEST(QwsiPackage, AHeaderBeyondTheFirstReadIsTheSame) {
    temp_folder tmp;
    qwsi_package package(
        testing_support::open_for_reading(tmp.file("big.qwsi", testing_support::qwsi_file(library, 20000))));
    EXPECT_EQ(package.get_data_base(), 20000u);
    expect_library(package);
}

TEST(QwsiPackage, AnEmptyDirectoryHoldsNothing) {
    temp_folder tmp;
    qwsi_package package(testing_support::open_for_reading(tmp.file("none.qwsi", testing_support::qwsi_file({}))));
    EXPECT_FALSE(package.find_item("", "Kick.wav").valid());
    EXPECT_FALSE(package.find_item("", "Kick.wav").valid());
    EXPECT_TRUE(package.get_folders().empty());
}

TEST(QwsiPackage, ManyThreadsLookUpAtOnceAndTheDirectoryIsExpandedOnce) {
    temp_folder tmp;
    qwsi_package package(testing_support::open_for_reading(tmp.file("lib.qwsi", testing_support::qwsi_file(library))));
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const auto item = package.find_item("Strings/Cello", "C3.wav");
                if (item.valid() && testing_support::read_item(package.open_file(item)) == "cello c3 bytes") ++found;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(found.load(), 200);
    EXPECT_EQ(package.get_folders().size(), 3u);
    EXPECT_EQ(package.get_items().size(), library.size());
}

TEST(QwsiPackage, UnpackingBeforeAnyLookupWritesEveryItem) {
    temp_folder tmp;
    qwsi_package package(testing_support::open_for_reading(tmp.file("lib.qwsi", testing_support::qwsi_file(library))));
    package.unpack(files::filepath(tmp.folder("out")));
    EXPECT_EQ(temp_folder::read(tmp / "out/Strings/Cello/C3.wav"), "cello c3 bytes");
    EXPECT_EQ(temp_folder::read(tmp / "out/Strings/Violin/D3.wav"), "violin d3");
    EXPECT_TRUE(std::filesystem::exists(tmp / "out/Kick.wav"));
}

TEST(QwsiPackage, DamagedPackagesAreRefusedWithTheirError) {
    using namespace testing_support;
    const std::vector<qwsi_entry> one = {{"Drums/Kick.wav", "kick"}};
    const std::string directory = qwsi_directory(one);
    const std::string good = qwsi_file(one);
    const std::string stream_damage = [&] {
        std::string s;
        quendel::filez::compress_data(s, directory);
        s[s.size() / 2] = char(s[s.size() / 2] ^ 0x55);
        s[2] = char(s[2] ^ 0x0F);
        return s;
    }();
    // An entry's offset field replaced: past the end of the container, or wrapping around.
    const auto with_entry = [&](const std::string& entries, uint32_t count) {
        return qwsi_file(qwsi_block(be32(count) + entries), "kick");
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty file", "", "qwsi_package::init() Problem with reading the full header!"},
        {"shorter than the header", good.substr(0, 11), "qwsi_package::init() Problem with reading the full header!"},
        {"other magic", qwsi_file(qwsi_block(directory), "kick", 0, 1000, "qwsx"),
         "qwsi_package::init() No Valid ContainerChunk!"},
        {"newer version", qwsi_file(qwsi_block(directory), "kick", 0, 1001), "qwsi_package::init() Unknown Version!"},
        {"header length below the header", qwsi_file(qwsi_block(directory), "kick", 8),
         "qwsi_package::init() the header length is smaller than the header!"},
        {"header length past the end", good.substr(0, 30), "qwsi_package::init() Problem with reading the header data!"},
        {"header length far past the end", "qwsi" + be32(1000) + be32(0xFFFFFFF0u) + qwsi_block(directory) + "kick",
         "qwsi_package::init() Problem with reading the header data!"},
        {"no directory block", qwsi_file(std::string(), "kick"),
         "qwsi_package::read_directory() the directory block is too short!"},
        {"stream longer than the block", qwsi_file(qwsi_block(directory, -1, 4000), "kick"),
         "qwsi_package::read_directory() the compressed directory runs past its block!"},
        {"expanded size out of reach", qwsi_file(qwsi_block(directory, 0x7FFFFFFF), "kick"),
         "qwsi_package::read_directory() the directory's size of 2147483647 bytes cannot come from 29 compressed bytes!"},
        {"expanded size past 2 GB", qwsi_file(qwsi_block(directory, 0x80000000u), "kick"),
         "qwsi_package::read_directory() the directory's size of 2147483648 bytes cannot come from 29 compressed bytes!"},
        {"corrupt stream", qwsi_file(qwsi_block(directory, -1, -1, stream_damage), "kick"),
         "uncompress_data() problems with uncompressing the data!"},
        {"no entry count", qwsi_file(qwsi_block("ab"), ""),
         "qwsi_package::read_directory() the directory holds no entry count!"},
        {"count beyond the entries", with_entry(std::string("a.wav\0", 6) + be32(0) + be32(4), 2),
         "qwsi_package::read_directory() 2 entries cannot fit a directory of 18 bytes!"},
        {"huge count", with_entry(std::string("a.wav\0", 6) + be32(0) + be32(4), 0xFFFFFFFFu),
         "qwsi_package::read_directory() 4294967295 entries cannot fit a directory of 18 bytes!"},
        {"unterminated name", with_entry("a.wav-and-no-end-at-all", 1),
         "qwsi_package::read_directory() an item name has no end!"},
        {"entry cut short", with_entry(std::string("a.wav\0", 6) + be32(0) + "xyz", 1),
         "qwsi_package::read_directory() the directory ends inside an entry!"},
        {"offset past the end", with_entry(std::string("a.wav\0", 6) + be32(1) + be32(4), 1),
         "qwsi_package::read_directory() the item \"a.wav\" lies outside the container!"},
        {"offset far past the end", with_entry(std::string("a.wav\0", 6) + be32(0xFFFFFFFFu) + be32(4), 1),
         "qwsi_package::read_directory() the item \"a.wav\" lies outside the container!"},
        {"size past the end", with_entry(std::string("a.wav\0", 6) + be32(0) + be32(0xFFFFFFFFu), 1),
         "qwsi_package::read_directory() the item \"a.wav\" lies outside the container!"},
        {"items cut off", good.substr(0, good.size() - 1),
         "qwsi_package::read_directory() the item \"Drums/Kick.wav\" lies outside the container!"},
    };
    temp_folder tmp;
    for (const auto& c : cases) {
        const std::string path = tmp.file("bad.qwsi", c.bytes);
        EXPECT_EQ((refusal_of<qwsi_package, quendel::filez::error::qwsi>(path)), c.message) << c.name;
    }
    EXPECT_EQ((refusal_of<qwsi_package, quendel::filez::error::qwsi>(tmp.file("good.qwsi", good))), "(accepted)");
}

TEST(QwsiPackage, ADamagedDirectoryAddsNothingAndIsRefusedAgain) {
    temp_folder tmp;
    const std::string bytes = testing_support::qwsi_file(
        testing_support::qwsi_block(be32(2) + std::string("a.wav\0", 6) + be32(0) + be32(1) + "b.wav"), "x");
    qwsi_package package(testing_support::open_for_reading(tmp.file("bad.qwsi", bytes)));
    for (int i = 0; i < 2; ++i) {
        EXPECT_THROW(package.find_item("", "a.wav"), quendel::filez::error::qwsi);
        EXPECT_TRUE(package.get_items().empty());
        EXPECT_TRUE(package.get_folders().empty());
    }
}

} // namespace
