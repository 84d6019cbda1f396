#include "audio/packages/qwif_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/packages/package_error.h"
#include "audio/packages/package_test_support.h"
#include "audio/packages/qwif_test_builder.h"
#include "base/test_temp_folder.h"

namespace {

using quendel::filez::qwif_package;
using testing_support::be32;
using testing_support::be64;
using testing_support::chunk64;
using testing_support::qwif_record;
using testing_support::qwin;
using testing_support::strn64;
using testing_support::temp_folder;

// Names with their folder id and key, "name@folder#key".
std::vector<std::string> items_of(const qwif_package& package) {
    std::vector<std::string> out;
    for (const auto& item : package.get_items())
        out.push_back(item.name + "@" + std::to_string(item.folder_id) + "#" + std::to_string(item.key));
    return out;
}

std::vector<std::string> folders_of(const qwif_package& package) {
    std::vector<std::string> out;
    for (const auto& folder : package.get_folders()) out.push_back(folder.path + "#" + std::to_string(folder.id));
    return out;
}

std::string item_bytes(qwif_package& package, const std::string& folder, const std::string& name) {
    const files::package::item_handle item = package.find_item(folder, name);
    if (!item.valid()) return "(not found)";
    return testing_support::read_item(package.open_file(item));
}

TEST(QwifPackage, ReadsTheIndexAndSkipsNewerRecords) {
    const std::string data = "....kick....snare-hat.";
    const std::string folders = testing_support::qwif_folder(0, "Drums") + testing_support::qwif_folder(7, "Cymbals");
    const std::string table = qwin({1200, 0, 4, 4, "Kick.wav"}) + qwin({1300, 0, 5, 12, "Future.wav"}) +
                              qwin({1200, 0, 5, 12, "Snare.wav"}) + qwin({1200, 7, 3, 18, "Hat.wav"});
    temp_folder tmp;
    qwif_package package(testing_support::open_for_reading(
        tmp.file("lib.qwif", testing_support::qwif_image(data, folders, table, 4))));

    EXPECT_EQ(package.get_version(), 1210u);
    EXPECT_EQ(package.get_item_count(), 4u);
    EXPECT_EQ(package.get_setting_word(0), 11u);
    EXPECT_EQ(package.get_setting_word(2), 33u);
    EXPECT_EQ(package.get_package_name(), "name");
    EXPECT_EQ(package.get_second_text(), "second");
    EXPECT_EQ(package.get_data_base(), 28u);
    EXPECT_EQ(folders_of(package), (std::vector<std::string>{"Drums#0", "Cymbals#7"}));
    // The folders come with the index, the items with the first lookup.
    EXPECT_TRUE(package.get_items().empty());
    EXPECT_EQ(item_bytes(package, "drums", "KICK.WAV"), "kick");
    EXPECT_EQ(item_bytes(package, "Drums", "Snare.wav"), "snare");
    EXPECT_EQ(item_bytes(package, "Cymbals", "Hat.wav"), "hat");
    EXPECT_EQ(item_bytes(package, "Drums", "Future.wav"), "(not found)");
    EXPECT_EQ(items_of(package), (std::vector<std::string>{"Kick.wav@0#0", "Snare.wav@0#1", "Hat.wav@7#2"}));
}

TEST(QwifPackage, ReadsTheOlderForms) {
    temp_folder tmp;
    {
        // Top level: header with the one folder's name, then the item table, plain.
        std::string header = testing_support::qwif_header(1000, 1, 0);
        const std::string table = qwin({1000, 9, 3, 1, "a.wav"});
        header = testing_support::qwif_header(1000, 1, uint32_t(table.size()));
        header.replace(112, 4, be32(10));
        header += "Old/Folder";
        const std::string image = testing_support::qwif_container(
            chunk64("qwda", "-abc-") + chunk64("qwhc", header) + chunk64("qwic", testing_support::packed_table(table, false)));
        qwif_package package(testing_support::open_for_reading(tmp.file("old.qwif", image)));
        EXPECT_EQ(package.get_version(), 0u);
        EXPECT_EQ(folders_of(package), (std::vector<std::string>{"Old/Folder#0"}));
        // Records below 1100 carry no folder id: every item is in folder 0.
        EXPECT_EQ(item_bytes(package, "old/folder", "a.wav"), "abc");
        EXPECT_EQ(items_of(package), (std::vector<std::string>{"a.wav@0#0"}));
    }
    {
        // Index of version 1100: the folder as "strn" 0, words in the old order, table plain.
        const std::string table = qwin({1100, 0, 2, 0, "b.wav"}) + qwin({1100, 3, 1, 2, "c.wav"});
        const std::string index = chunk64("qwhc", testing_support::qwif_header(1100, 2, uint32_t(table.size()), 5, 64)) +
                                  strn64(0, "Lib/Folder") + strn64(1, "more") +
                                  chunk64("qwic", testing_support::packed_table(table, false));
        const std::string image = testing_support::qwif_container(chunk64("qwda", "bbc") + chunk64("qwih", index));
        qwif_package package(testing_support::open_for_reading(tmp.file("v1100.qwif", image)));
        EXPECT_EQ(package.get_version(), 1100u);
        EXPECT_EQ(package.get_mode(), 5u);
        EXPECT_EQ(package.get_page_size(), 64u);
        EXPECT_EQ(package.get_setting_word(1), 22u);
        EXPECT_EQ(package.get_second_text(), "more");
        EXPECT_EQ(folders_of(package), (std::vector<std::string>{"Lib/Folder#0"}));
        EXPECT_EQ(item_bytes(package, "Lib/Folder", "b.wav"), "bb");
        EXPECT_EQ(items_of(package), (std::vector<std::string>{"b.wav@0#0", "c.wav@3#1"}));
    }
}

TEST(QwifPackage, DamagedImagesAreRefusedWithTheirError) {
    using namespace testing_support;
    const std::string data = "0123456789";
    const std::string folder = qwif_folder(0, "F");
    const std::string table = qwin({1200, 0, 4, 2, "a.wav"});
    const std::string good = qwif_image(data, folder, table, 1);
    // The index of the good image, the chunks given instead of its own.
    const auto with_index = [&](const std::string& index) {
        return qwif_container(chunk64("qwda", data) + chunk64("qwih", index));
    };
    const std::string header = chunk64("qwhc", qwif_header(1210, 1, uint32_t(table.size())));
    const std::string items = chunk64("qwic", packed_table(table, true));
    const auto with_table = [&](const std::string& t, int64_t claimed = -1) {
        return with_index(chunk64("qwhc", qwif_header(1210, 1, uint32_t(claimed < 0 ? t.size() : uint64_t(claimed)))) +
                          chunk64("qwfc", scrambled_folders(folder)) + chunk64("qwic", packed_table(t, true)));
    };
    const std::string corrupt = "qwif_package::init() corrupt qwif file!";
    const std::string outside = "qwif_package::read_item_table() the item \"a.wav\" lies outside the data area!";
    std::string bad_stream = packed_table(table, true);
    for (std::size_t i = 8; i < 24; ++i) bad_stream[i] = char(bad_stream[i] ^ 0x5A);

    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty file", "", "qwif_package::init() Problem with reading the full header!"},
        {"shorter than the header", good.substr(0, 15), "qwif_package::init() Problem with reading the full header!"},
        {"other container", "qwcx" + good.substr(4), "qwif_package::init() not a valid container chunk!"},
        {"other form", good.substr(0, 12) + "qwis" + good.substr(16), "qwif_package::init() not a valid container chunk!"},
        {"newer index header", with_index(chunk64("qwhc", qwif_header(1211, 1, 10)) + items),
         "qwif_package::init() unknown version!"},
        {"newer top-level header", qwif_container(chunk64("qwda", data) + chunk64("qwhc", qwif_header(1001, 1, 10))),
         "qwif_package::init() unknown version!"},
        {"newer folder chunk", with_index(header + chunk64("qwfc", scrambled_folders(qwif_folder(0, "F", 1001))) + items),
         "qwif_package::init() unknown folder data chunk version!"},
        {"no items counted", with_index(chunk64("qwhc", qwif_header(1210, 0, uint32_t(table.size()))) + items), corrupt},
        {"no item table", with_index(header), corrupt},
        {"no data area", qwif_container(chunk64("qwih", header + items)), corrupt},
        {"data area past the end", qwif_container("qwda" + be64(1000) + data), corrupt},
        {"index past the end", qwif_container(chunk64("qwda", data) + "qwih" + be64(1u << 30) + header + items), corrupt},
        {"sub-chunk past the index", with_index(header + items + "qwfc" + be64(50) + "xx"), corrupt},
        {"header words cut short", with_index(chunk64("qwhc", qwif_header(1210, 1, 10).substr(0, 20)) + items), corrupt},
        {"folder head cut short", with_index(header + chunk64("qwfc", scrambled_folders(chunk64("qwfd", be32(1000)))) + items),
         corrupt},
        {"folder name past its chunk",
         with_index(header + chunk64("qwfc", scrambled_folders(chunk64("qwfd", std::string(52, '\0') +
                                                                              chunk64("strn", be32(0) + be32(99) + "F")))) +
                    items),
         corrupt},
        {"top-level name past the header",
         qwif_container(chunk64("qwda", data) + chunk64("qwhc", qwif_header(1000, 1, 10).replace(112, 4, be32(5))) + items),
         corrupt},
        {"image cut in half", good.substr(0, good.size() / 2), corrupt},
        {"record past the table", with_table(qwin({1200, 0, 4, 2, "a.wav", 200})),
         "qwif_package::read_item_table() a record runs past the end of the item table!"},
        {"record without a version", with_table(qwin({1200, 0, 4, 2, "a.wav", 2})),
         "qwif_package::read_item_table() a record is too short for its version!"},
        {"record without its fields", with_table(qwin({1200, 0, 4, 2, "a.wav", 40})),
         "qwif_package::read_item_table() a record is too short for its fields!"},
        {"name past the record", with_table(qwin({1200, 0, 4, 2, "a.wav", -1, 6})),
         "qwif_package::read_item_table() an item name runs past its record!"},
        {"huge name length", with_table(qwin({1200, 0, 4, 2, "a.wav", -1, 0xFFFFFFFF})),
         "qwif_package::read_item_table() an item name runs past its record!"},
        {"offset past the data", with_table(qwin({1200, 0, 4, 7, "a.wav"})), outside},
        {"offset far past the data", with_table(qwin({1200, 0, 4, ~uint64_t(0) - 2, "a.wav"})), outside},
        {"size past the data", with_table(qwin({1200, 0, 11, 0, "a.wav"})), outside},
        {"old record past the data", with_table(qwin({1000, 0, 4, 8, "a.wav"})), outside},
        {"table length out of reach", with_table(table, 0x7FFFFFFF),
         "qwif_package::read_item_table() an item table of 2147483647 bytes cannot come from " +
             std::to_string(packed_table(table, true).size() / 2) + " compressed bytes!"},
        {"corrupt item table",
         with_index(header + chunk64("qwfc", scrambled_folders(folder)) + chunk64("qwic", bad_stream)),
         "uncompress_data() problems with uncompressing the data!"},
    };
    temp_folder tmp;
    for (const auto& c : cases) {
        const std::string path = tmp.file("bad.qwif", c.bytes);
        EXPECT_EQ((refusal_of<qwif_package, quendel::filez::error::qwif>(path)), c.message) << c.name;
    }
    EXPECT_EQ((refusal_of<qwif_package, quendel::filez::error::qwif>(tmp.file("good.qwif", good))), "(accepted)");
}

} // namespace
