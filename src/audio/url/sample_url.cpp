#include "audio/url/sample_url.h"

#include <cstring>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/filepath.h"
#include "base/strings/conversions.h"

namespace quendel::filez {

namespace {

struct root_name {
    const char* text;
    int32_t kind;
};

// The first elements accepted when parsing, in the order they are tried.
constexpr root_name accepted_roots[] = {
    {"package:", sample_url::kind_package},        {"sample:", sample_url::kind_audio},
    {"file:", sample_url::kind_root},              {"com.files.home", sample_url::kind_home},
    {"com.files.base", sample_url::kind_base},     {"com.package.root", sample_url::kind_package},
    {"com.files.audio", sample_url::kind_audio},   {"com.files.root", sample_url::kind_root},
    {"com.files.qlink1", sample_url::kind_qlink1}, {"com.files.qlink2", sample_url::kind_qlink2},
    {"com.files.qlink3", sample_url::kind_qlink3}, {"com.files.addon", sample_url::kind_addon},
};

// The prefix each kind composes with, indexed by kind.
constexpr const char* composed_prefixes[] = {
    "/",
    "com.package.root/",
    "com.files.audio/",
    "com.files.root/",
    "com.files.home/",
    "com.files.base/",
    "com.files.qlink1/",
    "com.files.qlink2/",
    "com.files.qlink3/",
    "com.files.addon/",
    "",
};

bool same_element(const std::string& text, std::size_t length, const char* root) noexcept {
    return strings::equal_no_case(std::string_view(text.data(), length), root);
}

int32_t kind_of_first_element(const std::string& text, std::size_t length) noexcept {
    for (const root_name& root : accepted_roots)
        if (same_element(text, length, root.text)) return root.kind;
    return sample_url::kind_other;
}

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

[[noreturn]] void throw_uninterpretable(const std::string& text) {
    throw err::runtime_error("sample url cannot be interpreted: " + text);
}

} // namespace

sample_url::sample_url(const std::string& text) { parse(text); }

sample_url::sample_url(int32_t kind, const std::string& folder, const std::string& file_name)
    : kind_(kind), folder_(folder), file_name_(file_name) {}

sample_url::sample_url(int32_t kind, const std::string& path) : kind_(kind) {
    const std::size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos || last < start) {
        file_name_ = path.substr(start);
        return;
    }
    folder_ = path.substr(start, last - start);
    file_name_ = path.substr(last + 1);
}

sample_url::sample_url(const files::filepath& path, const files::file_access& access) {
    const std::string url = access.get_url_for_file(path);
    if (!url.empty()) parse(url);
}

void sample_url::parse(const std::string& text) {
    const std::size_t n = text.size();
    int32_t kind = kind_absolute;
    std::size_t start = 0;
    const std::size_t first_slash = text.find('/');
    if (first_slash == 0) {
        start = 1;
    } else if (first_slash != std::string::npos) {
        kind = kind_of_first_element(text, first_slash);
        // An unknown first element stays part of the folder.
        start = kind == kind_other ? 0 : first_slash + 1;
    }
    while (start < n && text[start] == '/') ++start;
    if (start >= n) throw_uninterpretable(text);

    std::size_t last = text.find_last_of("/\\");
    if (last == std::string::npos || last < start) last = start;
    std::string folder = start < last ? text.substr(start, last - start) : std::string();
    if (is_separator(text[last])) ++last;
    if (last == n) throw_uninterpretable(text);

    kind_ = kind;
    folder_ = std::move(folder);
    file_name_ = text.substr(last);
}

std::string sample_url::to_string() const {
    std::string text;
    if (kind_ >= kind_absolute && kind_ <= kind_other) text = composed_prefixes[kind_];
    text += folder_;
    if (!folder_.empty() && !file_name_.empty()) text += '/';
    text += file_name_;
    return text;
}

} // namespace quendel::filez
