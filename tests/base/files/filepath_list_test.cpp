#include "base/files/filepath_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/test_temp_folder.h"

namespace {

using testing_support::temp_folder;

std::vector<std::string> relative_paths(const files::filepath_list& list, const temp_folder& tmp) {
    std::vector<std::string> out;
    for (const files::filepath& p : list)
        out.push_back(p.get_path().substr(tmp.path().size() + 1));
    return out;
}

void link(const temp_folder& tmp, const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink((tmp / target).c_str(), (tmp / name).c_str()), 0);
}

TEST(FilepathList, FolderAddsItsFilesOnceFollowingLinksAndSkippingHiddenOnes) {
    temp_folder tmp;
    tmp.file("drop/a.wav", "a");
    tmp.file("drop/.DS_Store", "hidden");
    tmp.file("drop/sub/c.wav", "c");
    tmp.file("other/b.wav", "b");
    tmp.file("other/.hidden-folder/x.wav", "x");
    link(tmp, "other", "drop/z-link");
    link(tmp, "missing", "drop/broken-link");
    link(tmp, "other/b.wav", "drop/y-file-link");

    files::filepath_list list;
    list.add(files::filepath(tmp / "drop"));
    EXPECT_EQ(relative_paths(list, tmp),
              (std::vector<std::string>{"drop/a.wav", "drop/sub/c.wav", "other/b.wav"}));

    list.add(files::filepath(tmp / "drop/a.wav"));
    list.add(files::filepath(tmp / "drop"));
    EXPECT_EQ(list.size(), 3u) << "nothing is added twice";

    list.add(files::filepath(tmp / "drop/y-file-link"));
    EXPECT_EQ(relative_paths(list, tmp).back(), "drop/y-file-link") << "a link given itself is added itself";
    list.add(files::filepath());
    EXPECT_EQ(list.size(), 4u);
}

TEST(FilepathList, FollowsAtMostThreeLinksOnOneBranch) {
    temp_folder tmp;
    // top -> f1 -> f2 -> f3 -> f4, each step a link; each folder holds one file.
    for (int i = 1; i <= 4; ++i)
        tmp.file("f" + std::to_string(i) + "/x" + std::to_string(i) + ".wav", "x");
    tmp.file("top/x0.wav", "x");
    link(tmp, "f1", "top/l1");
    for (int i = 1; i <= 3; ++i)
        link(tmp, "f" + std::to_string(i + 1), "f" + std::to_string(i) + "/l");
    files::filepath_list list;
    list.add(files::filepath(tmp / "top"));
    EXPECT_EQ(relative_paths(list, tmp),
              (std::vector<std::string>{"f3/x3.wav", "f2/x2.wav", "f1/x1.wav", "top/x0.wav"}));
}

TEST(FilepathList, LinkLoopEnds) {
    temp_folder tmp;
    tmp.file("loop/a.wav", "a");
    link(tmp, "loop", "loop/again");
    files::filepath_list list;
    list.add(files::filepath(tmp / "loop"));
    EXPECT_EQ(relative_paths(list, tmp), (std::vector<std::string>{"loop/a.wav"}));
}

} // namespace
