#include "voice/slice_marker_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using VST::quendel::slice_marker_data;

tools::marker_list three_slices(int32_t length) {
    tools::marker_list list(length);
    for (int32_t start : {0, 100, 200}) list.append(-1, start, 0, "");
    list.update_ends();
    return list;
}

TEST(SliceMarkerData, CreateInstallsALookupOverACopy) {
    slice_marker_data slices;
    EXPECT_EQ(slices.get_lookup(), nullptr);
    const tools::marker_list_ptr none = slices.copy_list();
    EXPECT_EQ(none->size(), 0u);

    slices.set_length(300);
    tools::marker_list list = three_slices(300);
    slices.create(list);
    list.clear();
    const tools::marker_lookup_ptr lookup = slices.get_lookup();
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->size(), 3u);
    EXPECT_EQ(lookup->at(2)->get_end(), 300);

    const tools::marker_list_ptr copy = slices.copy_list();
    ASSERT_EQ(copy->size(), 3u);
    EXPECT_EQ(copy->at(0), lookup->get_list().at(0)) << "markers are shared, the list is not";
    EXPECT_EQ(copy->get_last_id(), 3);
    copy->clear();
    EXPECT_EQ(slices.get_lookup()->size(), 3u);
}

TEST(SliceMarkerData, SetLengthRebuildsOnlyWhenTheLengthChanges) {
    slice_marker_data slices;
    slices.set_length(300);
    slices.create(three_slices(300));
    const tools::marker_lookup_ptr before = slices.get_lookup();
    slices.set_length(300);
    EXPECT_EQ(slices.get_lookup(), before) << "the list's own length: no new lookup";

    slices.set_length(250);
    const tools::marker_lookup_ptr after = slices.get_lookup();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->get_list().get_length(), 250);
    EXPECT_EQ(after->at(2)->get_end(), 250);
    EXPECT_EQ(before->at(2)->get_end(), 300) << "readers of the old lookup see it unchanged";
    EXPECT_EQ(slices.get_length(), 250);
}

TEST(SliceMarkerData, ACopySharesTheLookup) {
    slice_marker_data slices;
    slices.set_length(300);
    slices.create(three_slices(300));
    const slice_marker_data copy(slices);
    EXPECT_EQ(copy.get_lookup(), slices.get_lookup());
    EXPECT_EQ(copy.get_length(), 300);
}

TEST(SliceMarkerData, ReadersCountTheLookupSafelyWhileItIsReplaced) {
    slice_marker_data slices;
    slices.create(three_slices(300));
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const tools::marker_lookup_ptr lookup = slices.get_lookup();
                ASSERT_NE(lookup, nullptr);
                ASSERT_EQ(lookup->size(), 3u);
            }
        });
    for (int i = 0; i < 200; ++i) slices.create(three_slices(300 + i));
    for (auto& r : readers) r.join();
    EXPECT_EQ(slices.get_lookup()->get_reference_count(), 2) << "ours and the data's";
}

} // namespace

namespace {

// The editors' way: every edit on the editing copy, each step published whole, while a reader
// looks slices up in whatever lookup is current.
TEST(SliceMarkerData, EditsPublishedWhileAReaderLooksUp) {
    slice_marker_data slices;
    slices.set_length(1000);
    tools::marker_list editing = three_slices(1000);
    slices.create(editing);
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const tools::marker_lookup_ptr lookup = slices.get_lookup();
            if (!lookup) continue;
            const tools::marker_ptr m = lookup->find_at(150);
            // Whole lookups only: the slice at 150 always covers it.
            if (m && (m->get_start() > 150 || m->get_end() <= 150)) ++broken;
            if (slices.get_markers() == nullptr) ++broken;
        }
    });
    for (int i = 0; i < 300; ++i) {
        editing.move_marker(2, 100 + i % 40);
        editing.toggle_locked(3);
        editing.switch_on(1);
        slices.create(editing);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(broken.load(), 0);
}

} // namespace
