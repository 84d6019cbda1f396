#pragma once
// The two questions of the missing-sample search: the sample-not-found dialog and the list
// of places an automatic search found. They are asked through the user-interface back-end,
// so a load without a person (headless, or in tests) answers at once: "Ignore".
#include <cstdint>
#include <string>
#include <vector>

#include "audio/url/sample_url.h"

namespace platform {

// The answers of the sample-not-found dialog.
enum sample_not_found_answer : int32_t {
    sample_not_found_closed = -1,
    sample_not_found_abort = 0,
    sample_not_found_ignore = 1,
    sample_not_found_retry = 2,
    sample_not_found_find = 3,
    sample_not_found_auto_find = 4,
    sample_not_found_ignore_all = 5,
};

// The answer of the search-result dialog: the type, and the chosen row for "Select".
struct sample_not_found_mode {
    enum type_value : int32_t { back = -1, ignore = 0, select = 1, abort = 2 };
    int32_t type = back;
    int32_t select_index = -1;
};

// Shows the file name, the folder, where it was looked for by kind, and the reason when
// there is one. Any answer outside the buttons counts as a closed window.
int32_t run_sample_not_found_dialog(const std::string& file_name, const std::string& folder, int32_t kind,
                                    const void* parent_window, const std::string& reason);

// One row per found URL. "Select" copies the chosen URL into chosen; "Select" without a
// chosen row says so and asks again, a bounded number of times, then counts as "Back".
sample_not_found_mode run_search_result_dialog(const std::string& file_name, const std::string& folder,
                                               int32_t kind,
                                               const std::vector<quendel::filez::sample_url>& found,
                                               quendel::filez::sample_url& chosen, const void* parent_window);

// The row a search-result dialog shows for a URL.
std::string search_result_row(const quendel::filez::sample_url& url);

} // namespace platform
