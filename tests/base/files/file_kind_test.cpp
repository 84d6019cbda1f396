#include "base/files/file_kind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/err/exception.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/test_temp_folder.h"
#include "file_test_support.h"

namespace {

using testing_support::temp_folder;
using testing_support::write_bytes;

memory::intrusive_ptr<files::memory_file> file_with(const std::string& bytes) {
    memory::intrusive_ptr<files::memory_file> f(new files::memory_file);
    if (!bytes.empty()) write_bytes(*f, bytes);
    f->seek(5, files::seek_from_start);
    return f;
}

// A file that claims more bytes than a read delivers, as one that shrank after its size was read.
class shrinking_file : public files::file {
public:
    shrinking_file(std::string delivered, uint64_t claimed)
        : files::file(files::File_Read_Access), delivered_(std::move(delivered)), claimed_(claimed) {}
    void seek(int64_t offset, int32_t) override { position_ = offset; }
    void read(void* destination, uint64_t count, uint64_t& got) override {
        got = count < delivered_.size() ? count : delivered_.size();
        std::memcpy(destination, delivered_.data(), got);
    }
    void write(const void*, uint64_t, uint64_t& put) override { put = 0; }
    uint64_t size() override { return claimed_; }
    files::file_ptr clone() override { return nullptr; }

private:
    std::string delivered_;
    uint64_t claimed_;
};

TEST(FileKind, TellsKindsFromTheFirstBytes) {
    const std::string pad(8, '\0');
    struct row {
        std::string bytes;
        int32_t kind;
    };
    const row rows[] = {
        {"RIFF" + std::string(4, 'x') + "WAVEfmt ", 1},
        {"RIFF" + std::string(4, 'x') + "AVI LIST", 0},
        {"FORM" + std::string(4, 'x') + "AIFF", 2},
        {"FORM" + std::string(4, 'x') + "AIFC", 2},
        {"FORM" + std::string(4, 'x') + "8SVX", 0},
        {"MThd" + pad, 3},
        {"prjt" + pad, 4},
        {"mltc" + pad, 5},
        {"lyrc" + pad, 6},
        {"sctf" + pad, 7},
        {"dsmd" + pad, 8},
        {"srcf" + pad, 8},
        {"dfxm" + pad, 8},
        {"qwsi" + pad, 9},
        {"qwcf" + pad + "qwif", 10},
        {"qwcf" + pad + "qwsi", 0},
        {"qwcf" + pad, 0},
        {"OggS" + pad, 11},
        {"OggS" + std::string(7, '\0'), 0},
        {"oggs" + pad, 0},
        {"", 0},
        {std::string(12, '\0'), 0},
    };
    for (const row& r : rows) {
        auto f = file_with(r.bytes);
        EXPECT_EQ(files::get_file_type(*f), r.kind)
            << r.bytes.substr(0, 4) << " of " << r.bytes.size() << " bytes";
        EXPECT_EQ(f->get_position(), r.bytes.size() < 12 ? 5 : 0);
    }
}

TEST(FileKind, LooksOnlyAtBytesThatCame) {
    struct row {
        std::string delivered;
        uint64_t claimed;
        int32_t kind;
    };
    const row rows[] = {
        {"OggS", 12, 11},           {"Ogg", 12, 0}, {"RIFFxxxxWAV", 16, 0}, {"RIFFxxxxWAVE", 16, 1},
        {"qwcfxxxxxxxxqwi", 16, 0},
    };
    for (const row& r : rows) {
        shrinking_file f(r.delivered, r.claimed);
        EXPECT_EQ(files::get_file_type(f), r.kind) << r.delivered;
    }
}

TEST(FileKind, CheckFileSignature) {
    constexpr uint32_t midi = files::four_char_code("MThd");
    uint32_t spelled;
    std::memcpy(&spelled, "MThd", 4);
    EXPECT_EQ(midi, spelled);
    struct row {
        std::string bytes;
        bool matches;
    };
    const row rows[] = {
        {std::string("MThd\0\0\0\6", 8), true},
        {std::string("MThd\0\0\0", 7), false},
        {std::string("MTrk\0\0\0\6", 8), false},
        {"MThdMThdMThd", true},
    };
    for (const row& r : rows) {
        auto f = file_with(r.bytes);
        EXPECT_EQ(files::check_file_signature(*f, midi), r.matches) << r.bytes.size();
        EXPECT_EQ(f->get_position(), 0);
    }

    temp_folder tmp;
    files::hdd_file empty(files::filepath(tmp.file("empty", "")), files::File_Read_Access);
    EXPECT_THROW(files::check_file_signature(empty, midi), err::exception);
    files::hdd_file wave(files::filepath(tmp.file("w.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16))),
                         files::File_Read_Access);
    EXPECT_EQ(files::get_file_type(wave), files::file_kind_wave);
}

} // namespace
