#include "base/files/file_kind.h"

#include <cstring>

namespace files {

namespace {

bool bytes_are(const char* bytes, const char* text) noexcept {
    return std::memcmp(bytes, text, 4) == 0;
}

// The kind a tag names on its own; -1 for the tags that need a further test, 0 for others.
int32_t kind_of_tag(const char* tag) noexcept {
    struct entry {
        const char* tag;
        int32_t kind;
    };
    static constexpr entry table[] = {
        {"RIFF", -1},
        {"FORM", -1},
        {"qwcf", -1},
        {"MThd", file_kind_midi},
        {"prjt", file_kind_project},
        {"mltc", file_kind_layer_set},
        {"lyrc", file_kind_layer},
        {"sctf", file_kind_section},
        {"dsmd", file_kind_preset},
        {"srcf", file_kind_preset},
        {"dfxm", file_kind_preset},
        {"qwsi", file_kind_qwsi},
        {"OggS", file_kind_ogg},
    };
    for (const entry& e : table)
        if (bytes_are(tag, e.tag)) return e.kind;
    return file_kind_unknown;
}

} // namespace

bool check_file_signature(file& source, uint32_t code) {
    char head[8];
    uint64_t got = 0;
    source.seek(0, seek_from_start);
    source.read(head, sizeof head, got);
    source.seek(0, seek_from_start);
    return got == sizeof head && std::memcmp(head, &code, 4) == 0;
}

int32_t get_file_type(file& source) {
    if (source.size() < 12) return file_kind_unknown;
    char head[16] = {};
    uint64_t got = 0;
    source.seek(0, seek_from_start);
    source.read(head, sizeof head, got);
    source.seek(0, seek_from_start);
    // Only bytes that really came are looked at: the file may have shrunk since its size was read.
    if (got < 4) return file_kind_unknown;
    const int32_t kind = kind_of_tag(head);
    if (kind >= 0) return kind;
    if (got >= 12 && bytes_are(head, "RIFF") && bytes_are(head + 8, "WAVE")) return file_kind_wave;
    if (got >= 12 && bytes_are(head, "FORM") && (bytes_are(head + 8, "AIFF") || bytes_are(head + 8, "AIFC")))
        return file_kind_aiff;
    if (got >= 16 && bytes_are(head, "qwcf") && bytes_are(head + 12, "qwif")) return file_kind_qwif;
    return file_kind_unknown;
}

} // namespace files
