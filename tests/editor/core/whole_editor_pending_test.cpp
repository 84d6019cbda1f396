// The list of what the construction still leaves to later issues (construction_pending.txt,
// beside the manifest) against the construction itself: the plan's pending entries, the
// "// pending:" lines of the construction files, the option menus still without their model
// and the pictures the opening reads that the skin does not draw. A row that no longer holds,
// or a pending place the list does not name, fails here, so the list cannot go stale.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "construction_test_support.h"
#include "controls/option_menu_control.h"
#include "editor/core/construction_areas.h"

namespace whole_editor_pending_tests {

using namespace construction_test;

const std::filesystem::path source_root =
    std::filesystem::path(OBERLUNE_SKIN_CATALOGUE).parent_path().parent_path().parent_path();

struct pending_row {
    std::string kind; // entry, menu, picture
    int32_t number = 0;
    std::string file;
    std::string class_name;
    std::string waits_for;
};

std::vector<pending_row> read_pending_list() {
    std::ifstream in(source_root / "tests/editor/core/construction_pending.txt");
    EXPECT_TRUE(in.good()) << "no construction_pending.txt";
    std::vector<pending_row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        pending_row row;
        const size_t bar = line.find(" | ");
        EXPECT_NE(bar, std::string::npos) << line;
        if (bar == std::string::npos) continue;
        row.waits_for = line.substr(bar + 3);
        std::istringstream words(line.substr(0, bar));
        words >> row.kind >> row.number;
        if (row.kind != "picture") words >> row.file >> row.class_name;
        EXPECT_TRUE(row.kind == "entry" || row.kind == "menu" || row.kind == "picture") << line;
        EXPECT_FALSE(row.waits_for.empty()) << line;
        rows.push_back(row);
    }
    return rows;
}

// (file, class) of every "// pending:" line of the construction's area files.
std::multiset<std::pair<std::string, std::string>> pending_lines() {
    std::multiset<std::pair<std::string, std::string>> found;
    for (const auto& item : std::filesystem::directory_iterator(source_root / "src/editor/core")) {
        const std::string name = item.path().filename().string();
        if (name.rfind("construct_", 0) != 0 || item.path().extension() != ".cpp") continue;
        std::ifstream in(item.path());
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find("// pending: ");
            if (at == std::string::npos) continue;
            std::istringstream rest(line.substr(at + 12));
            std::string class_name;
            rest >> class_name;
            found.insert({name, class_name});
        }
    }
    return found;
}

class WholeEditorPending : public ::testing::Test, public standard_editor {};

TEST_F(WholeEditorPending, TheListNamesEveryPendingEntryAndMenuOfTheConstruction) {
    const std::vector<pending_row> rows = read_pending_list();

    // The table entries the plan leaves null, by class.
    VST::quendel::construction_plan plan(*editor);
    VST::quendel::construct_frame(plan);
    for (const VST::quendel::construction_area& area : VST::quendel::standard_construction_areas())
        area(plan);
    std::map<int32_t, std::string> planned;
    for (const auto& p : plan.pending_entries())
        planned[p.entry] = p.class_name;
    std::map<int32_t, std::string> listed;
    std::multiset<std::pair<std::string, std::string>> listed_lines;
    for (const pending_row& row : rows) {
        if (row.kind == "entry") listed[row.number] = row.class_name;
        if (row.kind != "picture") listed_lines.insert({row.file, row.class_name});
    }
    EXPECT_EQ(listed, planned);
    // Every marked line of the construction is a row, and every row has its line.
    EXPECT_EQ(listed_lines, pending_lines());

    // A pending menu's control is built at its entry, without a model.
    ASSERT_TRUE(open());
    for (const pending_row& row : rows) {
        if (row.kind != "menu") continue;
        SCOPED_TRACE("menu " + std::to_string(row.number));
        platform::gui::CView* view = editor->controls.at(size_t(row.number));
        ASSERT_NE(view, nullptr);
        if (auto* d = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(view)) {
            EXPECT_EQ(d->get_menu(), nullptr);
        } else if (auto* m = dynamic_cast<VST::Controls::vst_option_menu*>(view)) {
            EXPECT_EQ(m->get_menu(), nullptr);
        } else {
            ADD_FAILURE() << "not an option-menu control";
        }
    }
    for (const auto& [entry, name] : planned)
        EXPECT_EQ(editor->controls.at(size_t(entry)), nullptr) << entry;
}

// The pictures the opening reads from resources the skin does not draw: a folder with the
// skin's pictures and a stand-in for every other number, watched while the editor opens.
TEST_F(WholeEditorPending, EveryPictureTheOpeningReadsIsDrawnOrListed) {
    std::set<int32_t> listed;
    for (const pending_row& row : read_pending_list())
        if (row.kind == "picture") listed.insert(row.number);
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    for (int32_t n : listed)
        EXPECT_EQ(skin.find(n), nullptr) << "picture " << n << " is drawn now";

    const std::filesystem::path folder = tmp.folder("watched skin");
    std::filesystem::copy(skin_folder(), folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const std::vector<uint8_t> stand_in = gui_test::png_bytes(1, 1, {gui_test::probe_colour(0, 0)});
    const int32_t last = int32_t(VST::Controls::bitmap_cache::initial_entries);
    for (int32_t n = 1; n < last; ++n) {
        if (skin.find(n)) continue;
        std::ofstream out(folder / (std::to_string(n + VST::Controls::bitmap_cache::resource_base) + ".png"),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(stand_in.data()), std::streamsize(stand_in.size()));
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        GTEST_SKIP() << "no inotify here (" << std::strerror(errno) << "): the pictures read are not watched";
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    // The build's skin again at the end, however the test ends.
    struct skin_back {
        ~skin_back() {
            platform::gui::CBitmap::setResourcesFolder(skin_folder());
            VST::Controls::bitmap_cache::process_wide().init();
        }
    } back;
    platform::gui::CBitmap::setResourcesFolder(folder.string());
    VST::Controls::bitmap_cache::process_wide().init();

    add_layer();
    ASSERT_TRUE(open());
    for (int32_t page = 0; page <= 12; ++page) {
        editor->main_view->set_page(page);
        driver.render();
    }
    std::set<int32_t> read_unlisted;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (!event->len) continue;
            const int32_t n = std::atoi(event->name) - VST::Controls::bitmap_cache::resource_base;
            if (n > 0 && !skin.find(n)) read_unlisted.insert(n);
        }
    }
    ::close(watch);
    dispatch(effEditClose);
    EXPECT_EQ(read_unlisted, listed);
}

} // namespace whole_editor_pending_tests
