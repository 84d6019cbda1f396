#include "base/files/crypted_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/err/exception.h"
#include "base/files/crypted_file_key.h"
#include "base/files/file_test_support.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/test_temp_folder.h"

namespace {

using view = cryption::files::crypted_file<cryption::easy_crypt>;
using testing_support::read_bytes;
using testing_support::write_bytes;

constexpr int64_t whole_file = (int64_t(1) << 31) - 1;

std::string plain_text() {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += char(i * 7 + 3);
    return text;
}

// What the view must store: each byte in the window combined with the key byte of its position.
std::string scrambled(std::string text, int64_t window_start, const std::string& key) {
    for (std::size_t i = std::size_t(window_start); i < text.size(); ++i)
        text[i] = char(text[i] ^ key[i % key.size()]);
    return text;
}

files::file_ptr memory_with(const std::string& bytes) {
    files::file_ptr file(new files::memory_file());
    write_bytes(*file, bytes);
    file->seek(0, files::seek_from_start);
    return file;
}

TEST(CryptedFile, ReadsTheSameBytesPieceByPieceAndWhole) {
    const std::string key = cryption::resource_file_key();
    for (const int64_t window_start : {int64_t(0), int64_t(8)}) {
        const std::string stored = scrambled(plain_text(), window_start, key);

        view whole(memory_with(stored), window_start, whole_file, key);
        EXPECT_EQ(read_bytes(whole, 1000), plain_text()) << window_start;
        EXPECT_EQ(whole.get_position(), 300);

        view bytewise(memory_with(stored), window_start, whole_file, key);
        std::string one_by_one;
        for (int i = 0; i < 300; ++i)
            one_by_one += read_bytes(bytewise, 1);
        EXPECT_EQ(one_by_one, plain_text()) << window_start;

        // Pieces in any order: the key follows the file position, not the read.
        view jumping(memory_with(stored), window_start, whole_file, key);
        std::string out(300, '?');
        for (const auto& [from, count] : {std::pair{250, 50}, {3, 97}, {0, 3}, {100, 150}}) {
            jumping.seek(from, files::seek_from_start);
            EXPECT_EQ(jumping.get_position(), from);
            out.replace(std::size_t(from), std::size_t(count), read_bytes(jumping, uint64_t(count)));
        }
        EXPECT_EQ(out, plain_text()) << window_start;
    }
}

TEST(CryptedFile, BytesOutsideTheWindowPassUnchanged) {
    const std::string stored = plain_text();
    view header(memory_with(stored), 8, whole_file, "k");
    EXPECT_EQ(read_bytes(header, 8), stored.substr(0, 8));

    view middle(memory_with(stored), 100, 110, "ab");
    const std::string got = read_bytes(middle, 300);
    EXPECT_EQ(got.substr(0, 100), stored.substr(0, 100));
    EXPECT_EQ(got.substr(110), stored.substr(110));
    for (std::size_t i = 100; i < 110; ++i)
        EXPECT_EQ(char(got[i] ^ "ab"[i % 2]), stored[i]) << i;
}

TEST(CryptedFile, AOneByteKeyCombinesEveryByteWithIt) {
    view one(memory_with(std::string("\x00\x0f\xf0\xff", 4)), 0, whole_file, "\x5a");
    EXPECT_EQ(read_bytes(one, 4), std::string("\x5a\x55\xaa\xa5", 4));
}

TEST(CryptedFile, WritingThroughTheViewRoundTrips) {
    testing_support::temp_folder tmp;
    const std::string key = cryption::resource_file_key();
    const files::filepath path(tmp.file("models.txt", ""));
    // Longer than one scrambling piece of the writer.
    std::string text;
    while (text.size() < 200000)
        text += plain_text();
    const std::string caller_copy = text;
    {
        view out(files::file_ptr(new files::hdd_file(path, files::File_Write_Access)), 8, whole_file, key);
        write_bytes(out, text.substr(0, 1000));
        write_bytes(out, text.substr(1000));
        EXPECT_EQ(out.get_position(), int64_t(text.size()));
    }
    EXPECT_EQ(text, caller_copy); // the caller's bytes are not touched

    EXPECT_EQ(testing_support::temp_folder::read(path.get_path()), scrambled(text, 8, key));
    view in(files::file_ptr(new files::hdd_file(path, files::File_Read_Access)), 8, whole_file, key);
    EXPECT_EQ(in.size(), text.size());
    EXPECT_EQ(read_bytes(in, text.size()), text);
}

TEST(CryptedFile, AClonedViewKeepsWindowKeyAndPosition) {
    int owner = 0;
    view first(memory_with(scrambled(plain_text(), 0, "key")), 0, whole_file, "key", &owner);
    first.seek(40, files::seek_from_start);
    const files::file_ptr second = first.clone();
    EXPECT_EQ(second->get_position(), 40);
    EXPECT_EQ(read_bytes(*second, 20), plain_text().substr(40, 20));
    EXPECT_EQ(read_bytes(first, 10), plain_text().substr(40, 10));
    EXPECT_EQ(static_cast<view&>(*second).get_user_data(), &owner);
}

TEST(CryptedFile, AnEmptyKeyIsRefused) {
    EXPECT_THROW(view(memory_with("abc"), 0, whole_file, ""), err::logic_error);
    // Our own key can never come out empty or cut short by a zero byte.
    const std::string key = cryption::resource_file_key();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find('\0'), std::string::npos);
}

} // namespace
