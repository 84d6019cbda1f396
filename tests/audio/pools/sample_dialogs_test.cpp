#include "audio/pools/sample_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/scripted_back_end.h"

namespace {

using quendel::filez::sample_url;

TEST(SampleDialogs, NotFoundAnswersOutsideTheButtonsCountAsClosed) {
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);
    const int given[] = {0, 1, 2, 3, 4, 5, 6, -1, -7};
    const int expected[] = {0, 1, 2, 3, 4, 5, -1, -1, -1};
    for (int answer : given)
        script.queue_alert_answer(answer);
    for (int e : expected)
        EXPECT_EQ(platform::run_sample_not_found_dialog("a.wav", "F", 2, nullptr, ""), e);
    const auto alerts = script.alerts_asked();
    EXPECT_EQ(alerts[0].title, "Holvo Oberlune - File Not Found");
    EXPECT_EQ(alerts[0].cancel_button, platform::sample_not_found_ignore) << "nobody to ask: Ignore";
}

TEST(SampleDialogs, SearchResultRowsAndTheChosenUrl) {
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);
    const std::vector<sample_url> found = {sample_url("com.package.root/Keys/a.wav"),
                                           sample_url("com.files.audio/a.wav"),
                                           sample_url("lib-guid/audio/Keys/a.wav")};
    script.queue_list_answer({2, 2});
    sample_url chosen;
    const platform::sample_not_found_mode mode =
        platform::run_search_result_dialog("a.wav", "Old", 2, found, chosen, nullptr);
    EXPECT_EQ(mode.type, platform::sample_not_found_mode::select);
    EXPECT_EQ(mode.select_index, 2);
    EXPECT_EQ(chosen, found[2]);
    EXPECT_EQ(script.lists_asked()[0].rows,
              (std::vector<std::string>{"/Keys (image file)", "/", "/lib-guid/audio/Keys"}));

    // A row past the list is no choice either; a window closed without a button is "Back".
    script.queue_list_answer({2, 3});
    script.queue_list_answer({-1, -1});
    EXPECT_EQ(platform::run_search_result_dialog("a.wav", "Old", 2, found, chosen, nullptr).type,
              platform::sample_not_found_mode::back);
    EXPECT_EQ(script.alerts_asked().size(), 1u);
    EXPECT_EQ(chosen, found[2]);
}

} // namespace
