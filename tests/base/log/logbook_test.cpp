#include "base/log/logbook.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/notifications/notification_center.h"
#include "base/private_mounts.h"
#include "log_test_support.h"

namespace {

using corvath::log_data;
using corvath::logbook_impl;
using testing_support::file_names_in;
using testing_support::only_file_in;
using testing_support::temp_folder;

const std::regex log_file_pattern(R"(Log_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_\d{16}\.log)");

// Counts how often each line (without its CR LF) stands in the text.
std::map<std::string, int> count_lines(const std::string& text) {
    std::map<std::string, int> counts;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ++counts["<unterminated> " + text.substr(at)];
            break;
        }
        ++counts[text.substr(at, end - at)];
        at = end + 2;
    }
    return counts;
}

// The text after the time stamp and the label, for lines of one level.
std::string text_of(const std::string& line, uint32_t level) {
    const std::string label = corvath::log_level_label(level);
    const std::size_t at = line.find(label);
    return at == std::string::npos ? std::string() : line.substr(at + label.size());
}

TEST(Logbook, LevelLabels) {
    const std::pair<uint32_t, const char*> rows[] = {
        {0, " (none) \t\t"},   {1, " (emergency)\t"}, {2, " (alert)\t\t"},   {3, " (critical)\t"},
        {4, " (error)\t\t"},   {5, " (warning)\t\t"}, {6, " (notice)\t\t"},  {7, " (info)\t\t"},
        {8, " (debug)\t\t"},   {9, " (user)\t\t"},    {255, " (dev)\t\t\t"}, {10, " (max)\t\t\t"},
        {254, " (max)\t\t\t"}, {256, " (max)\t\t\t"},
    };
    for (const auto& [level, label] : rows)
        EXPECT_STREQ(corvath::log_level_label(level), label) << level;
}

TEST(Logbook, LineAndFileNameFormats) {
    EXPECT_EQ(
        corvath::format_log_line(log_data{"hello", nullptr, 4, tools::date_time(1, 1, 2026, 9, 5, 3, 42)}),
        "09:05:03:042 (error)\t\thello\r\n");
    EXPECT_EQ(corvath::format_log_line(log_data{"", nullptr, 3, tools::date_time(1, 1, 2026, 17, 45, 59, 7)}),
              "17:45:59:007 (critical)\t\r\n");
    EXPECT_EQ(corvath::log_file_name(tools::date_time(13, 12, 2026, 17, 5, 3, 0), "0123456789012345"),
              "Log_2026-12-13_17-05-03_0123456789012345.log");
    EXPECT_EQ(corvath::log_file_name(tools::date_time(1, 2, 2027, 0, 0, 0, 0), "9999999999999999"),
              "Log_2027-02-01_00-00-00_9999999999999999.log");
}

// A folder listed by name shows its logs oldest first: across a day, a month, a year and the
// step from one digit to two in every field.
TEST(Logbook, FileNamesSortByTheTimeTheyWereMade) {
    const tools::date_time in_order[] = {
        {31, 12, 2026, 23, 59, 59, 0}, {1, 1, 2027, 0, 0, 0, 0},    {1, 1, 2027, 0, 0, 9, 0},
        {1, 1, 2027, 0, 0, 10, 0},     {1, 1, 2027, 0, 9, 59, 0},   {1, 1, 2027, 0, 10, 0, 0},
        {1, 1, 2027, 9, 59, 59, 0},    {1, 1, 2027, 10, 0, 0, 0},   {9, 1, 2027, 0, 0, 0, 0},
        {10, 1, 2027, 0, 0, 0, 0},     {10, 9, 2027, 0, 0, 0, 0},   {1, 10, 2027, 0, 0, 0, 0},
    };
    std::vector<std::string> names;
    // The random digits run against the time, so that only the time can put them in order.
    for (std::size_t i = 0; i < std::size(in_order); ++i)
        names.push_back(corvath::log_file_name(in_order[i], std::string(16, char('9' - i % 10))));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names);
    for (const std::string& name : names) {
        EXPECT_EQ(name.find(' '), std::string::npos) << name;
        EXPECT_TRUE(std::regex_match(name, log_file_pattern)) << name;
    }
}

TEST(Logbook, ThresholdsDecideWhatReachesTheFile) {
    struct row {
        uint8_t file_threshold;
        uint32_t level;
        uint32_t targets;
        bool written;
    };
    const row rows[] = {
        {4, 8, 3, false}, {8, 8, 3, true},      {4, 4, 1, true},     {4, 4, 2, false},   {0, 0, 1, true},
        {0, 1, 1, false}, {254, 255, 1, false}, {255, 255, 1, true}, {255, 12, 1, true}, {9, 9, 4, false},
    };
    for (const row& r : rows) {
        temp_folder tmp;
        {
            logbook_impl book;
            book.set_log_folder(files::filepath(tmp.path()));
            book.set_thresholds(r.file_threshold, 0, 0);
            EXPECT_EQ(book.is_logged(r.level, r.targets), r.written);
            book.message("entry", r.level, r.targets);
            EXPECT_EQ(book.get_log_file().is_valid(), r.written);
            if (r.written) {
                const std::string text = only_file_in(tmp.path());
                EXPECT_EQ(count_lines(text).size(), 1u) << text;
                EXPECT_EQ(text.substr(12), std::string(corvath::log_level_label(r.level)) + "entry\r\n");
            }
            book.set_thresholds(0, 0, 0); // keeps "~logbook" out of the files
        }
        if (!r.written) {
            EXPECT_TRUE(file_names_in(tmp.path()).empty());
        }
    }
}

TEST(Logbook, InitialThresholdsAndIsLogged) {
    logbook_impl book;
    EXPECT_EQ(book.get_file_threshold(), 0);
    EXPECT_EQ(book.get_console_threshold(), 5);
    EXPECT_EQ(book.get_notification_threshold(), 0);
    EXPECT_TRUE(book.is_logged(5, 2));
    EXPECT_FALSE(book.is_logged(6, 2));
    EXPECT_FALSE(book.is_logged(6, 3));
    EXPECT_TRUE(book.is_logged(0, 1));
    EXPECT_FALSE(book.is_logged(1, 5));
    book.set_thresholds(4, 0, 8);
    EXPECT_TRUE(book.is_logged(8, 4));
    EXPECT_FALSE(book.is_logged(8, 3));
    EXPECT_TRUE(book.is_logged(4, 1));
}

TEST(Logbook, FirstEntryMakesOneFileThatStartsWithTheHeader) {
    temp_folder tmp;
    {
        logbook_impl book;
        book.message("dropped: no folder yet", 0, 1);
        EXPECT_FALSE(book.get_log_file().is_valid());

        book.set_header("Holvo Oberlune 1.0\r\n");
        book.set_log_folder(files::filepath(tmp.path()));
        book.set_thresholds(4, 0, 0);
        book.message("first", 4, 3);
        book.message("second", 1, 1);
        book.message("too verbose", 8, 3);
        const files::filepath file = book.get_log_file();
        ASSERT_TRUE(file.is_valid());
        EXPECT_TRUE(std::regex_match(file.get_name(), log_file_pattern)) << file.get_name();
        book.set_thresholds(8, 0, 0);
    }
    const std::vector<std::string> names = file_names_in(tmp.path());
    ASSERT_EQ(names.size(), 1u);
    const std::string text = temp_folder::read(tmp / names[0]);
    ASSERT_EQ(text.rfind("Holvo Oberlune 1.0\r\n", 0), 0u) << text;
    const std::map<std::string, int> lines = count_lines(text.substr(20));
    std::vector<std::string> texts;
    for (const auto& [line, n] : lines) {
        EXPECT_EQ(n, 1);
        EXPECT_TRUE(std::regex_match(line.substr(0, 12), std::regex(R"(\d\d:\d\d:\d\d:\d\d\d)"))) << line;
    }
    EXPECT_NE(text.find(" (error)\t\tfirst\r\n"), std::string::npos);
    EXPECT_NE(text.find(" (emergency)\tsecond\r\n"), std::string::npos);
    EXPECT_EQ(text.find("too verbose"), std::string::npos);
    EXPECT_NE(text.find(" (debug)\t\t~logbook\r\n"), std::string::npos) << "the last words at destruction";
    EXPECT_LT(text.find("first"), text.find("second"));
}

TEST(Logbook, ConsoleTakesMessagesUpToItsThreshold) {
    logbook_impl book;
    testing::internal::CaptureStderr();
    book.message("shown warning", 5, 2);
    book.message("hidden notice", 6, 2);
    book.message("not for the console", 0, 1);
    book.set_thresholds(0, 0, 0);
    book.message("shown none", 0, 2);
    book.message("hidden error", 4, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown warning\nshown none\n");
}

struct log_listener {
    std::vector<std::pair<std::string, uint32_t>> heard;
    void on_message(const corvath::notification_ptr&, std::string text, uint32_t level) {
        heard.emplace_back(text, level);
    }
};
using log_observer = corvath::observer_ex_2<log_listener, corvath::observer_default_trait<std::string>,
                                            corvath::observer_default_trait<uint32_t>>;

TEST(Logbook, NotificationsCarryTextAndLevel) {
    log_listener listener;
    log_observer observer(&listener, &log_listener::on_message);
    corvath::notification_center& center = corvath::notification_center::instance();
    center.add_observer(&observer, corvath::log_notification_name, nullptr);

    logbook_impl book;
    book.set_thresholds(0, 0, 0);
    book.message("level one", 1, 4);
    book.message("level zero", 0, 4);
    book.message("no targets", 0, 0);
    book.set_thresholds(0, 0, 6);
    book.message("notice", 6, 4);
    book.message("info", 7, 4);
    center.remove_observer(&observer, corvath::log_notification_name, nullptr);

    const std::vector<std::pair<std::string, uint32_t>> expected = {{"level zero", 0}, {"notice", 6}};
    EXPECT_EQ(listener.heard, expected);
}

TEST(Logbook, LinesFromSeveralThreadsEachAppearOnce) {
    temp_folder tmp;
    constexpr int threads = 6;
    constexpr int per_thread = 150;
    {
        logbook_impl book;
        book.set_log_folder(files::filepath(tmp.path()));
        book.set_thresholds(4, 0, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&book, t] {
                for (int i = 0; i < per_thread; ++i)
                    book.message("thread " + std::to_string(t) + " line " + std::to_string(i), 4, 1);
            });
        for (std::thread& w : workers)
            w.join();
    }
    std::map<std::string, int> texts;
    for (const auto& [line, n] : count_lines(only_file_in(tmp.path())))
        texts[text_of(line, 4)] += n;
    ASSERT_EQ(texts.size(), std::size_t(threads * per_thread));
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < per_thread; ++i)
            EXPECT_EQ(texts["thread " + std::to_string(t) + " line " + std::to_string(i)], 1)
                << t << "/" << i;
}

TEST(Logbook, UnwritableFolderNeitherThrowsNorHangsAndIsRetried) {
    temp_folder tmp;
    const std::string logs = tmp.folder("logs");
    logbook_impl book;
    book.set_log_folder(files::filepath(logs));
    book.set_thresholds(4, 0, 0);
    std::filesystem::remove(logs);
    tmp.file("logs", "a file where the folder was");

    testing::internal::CaptureStderr();
    book.message("lost", 4, 1);
    book.message("lost too", 4, 1);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("cannot create the file! it may be opened by another application?"),
              std::string::npos)
        << console;
    EXPECT_FALSE(book.get_log_file().is_valid());

    std::filesystem::remove(tmp / "logs");
    tmp.folder("logs");
    book.message("written", 4, 1);
    ASSERT_TRUE(book.get_log_file().is_valid());
    const std::string text = only_file_in(logs);
    EXPECT_NE(text.find("written"), std::string::npos);
    EXPECT_EQ(text.find("lost"), std::string::npos) << "entries of a failed drain are gone";
    book.set_thresholds(0, 0, 0);
}

// A log folder on a full disk: every start tries a file and leaves none, empty or cut short;
// once there is room again the next line starts a file, with the header.
TEST(Logbook, AFullDiskLeavesNoEmptyFileAndRoomAgainStartsOne) {
    temp_folder tmp;
    const std::string logs = tmp.folder("logs");
    {
        testing_support::full_folder full(logs);
        ASSERT_TRUE(full.made());
        for (int start = 0; start < 3; ++start) {
            logbook_impl book;
            book.set_header("Holvo Oberlune 1.0\r\n");
            book.set_log_folder(files::filepath(logs));
            book.set_thresholds(4, 0, 0);
            testing::internal::CaptureStderr();
            book.message("lost", 4, 1);
            book.message("lost too", 4, 1);
            const std::string console = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(book.get_log_file().is_valid()) << start;
            EXPECT_EQ(full.files(), std::vector<std::string>{}) << start;
            if (full.really_full()) {
                EXPECT_NE(console.find("the disk is full"), std::string::npos) << console;
            }
            book.set_thresholds(0, 0, 0);
        }
    }
    logbook_impl book;
    book.set_header("Holvo Oberlune 1.0\r\n");
    book.set_log_folder(files::filepath(logs));
    book.set_thresholds(4, 0, 0);
    book.message("written", 4, 1);
    ASSERT_TRUE(book.get_log_file().is_valid());
    const std::string text = only_file_in(logs);
    EXPECT_EQ(text.rfind("Holvo Oberlune 1.0\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("written"), std::string::npos);
    book.set_thresholds(0, 0, 0);
}

// A new folder (a later instance in the same process) takes the lines from then on, even when
// the old folder is gone.
TEST(Logbook, ANewFolderTakesTheLinesThatFollow) {
    temp_folder tmp;
    const std::string first = tmp.folder("first");
    const std::string second = tmp.folder("second");
    logbook_impl book;
    book.set_thresholds(4, 0, 0);
    book.set_log_folder(files::filepath(first));
    book.message("to the first", 4, 1);
    ASSERT_EQ(file_names_in(first).size(), 1u);
    std::filesystem::remove_all(first);

    testing::internal::CaptureStderr();
    book.set_log_folder(files::filepath(second));
    book.message("to the second", 4, 1);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find("cannot"), std::string::npos) << console;
    const files::filepath file = book.get_log_file();
    ASSERT_TRUE(file.is_valid());
    EXPECT_EQ(std::filesystem::path(file.get_path()).parent_path(), std::filesystem::path(second));
    const std::string text = only_file_in(second);
    EXPECT_NE(text.find("to the second"), std::string::npos);
    EXPECT_EQ(text.find("to the first"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(first));

    book.set_log_folder(files::filepath(second)); // the same folder keeps its file
    book.message("still the same file", 4, 1);
    EXPECT_EQ(file_names_in(second).size(), 1u);
    book.set_thresholds(0, 0, 0);
}

TEST(Logbook, NameInUseIsNeverTakenOver) {
    temp_folder tmp;
    const files::filepath folder(tmp.path());
    const tools::date_time when(13, 12, 2026, 17, 5, 3, 0);
    const std::string taken = corvath::log_file_name(when, "0000000000000000");
    tmp.file(taken, "another process's log");
    int calls = 0;
    const files::filepath made =
        corvath::create_log_file(folder, when, [&calls] { return std::string(16, char('0' + calls++)); });
    EXPECT_EQ(made.get_name(), "Log_2026-12-13_17-05-03_1111111111111111.log");
    EXPECT_EQ(temp_folder::read(tmp / taken), "another process's log");
    EXPECT_EQ(temp_folder::read(made.get_path()), "");

    EXPECT_THROW(corvath::create_log_file(folder, when, [] { return std::string(16, '0'); }),
                 files::error::file_path);
}

// The process-wide logbook receives what run-time errors log. A failing log file makes a
// run-time error inside the logbook's own write: it must neither deadlock nor recurse, also
// with the debug threshold that lets that error reach the file. Run in a child, so a hang
// ends there.
TEST(Logbook, FileErrorsInsideTheLogbookDoNotReenterIt) {
    temp_folder tmp;
    const std::string logs = tmp.folder("logs");
    const int status = testing_support::run_in_child([&] {
        corvath::logbook_impl& book = corvath::logbook::instance();
        book.set_log_folder(files::filepath(logs));
        book.set_thresholds(8, 0, 0);
        std::filesystem::remove(logs);
        err::runtime_error first("an error while the log folder is gone");
        err::log("a plain line", 4, 3);
        std::filesystem::create_directory(logs);
        err::runtime_error second("an error once the folder is back");
        _exit(book.get_log_file().is_valid() ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed: status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = only_file_in(logs);
    EXPECT_NE(text.find(" (debug)\t\tcannot create the file!"), std::string::npos)
        << "the file error is kept and written by a later drain:\n"
        << text;
    EXPECT_NE(text.find("an error once the folder is back"), std::string::npos) << text;
}

TEST(Logbook, ProcessLogbookTakesTheErrorHook) {
    corvath::logbook_impl& book = corvath::logbook::instance();
    EXPECT_EQ(&book, &corvath::logbook::instance());
    EXPECT_NE(err::get_log_hook(), nullptr);
}

} // namespace
