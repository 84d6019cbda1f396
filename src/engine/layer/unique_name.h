#pragma once
// Names for new sections, alternates, legato entries and modules: the prefix, a space and a
// number. The number starts from the highest one already used after the prefix and goes up
// while some name starts with the candidate, so a longer name that begins with the candidate
// ("… 4b" for "… 4") takes it as well.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace dsp::sampler {

// items: a range; name_of(item) gives something a string_view can be made from.
template <class Range, class NameOf>
std::string make_unique_name(std::string_view prefix, const Range& items, NameOf&& name_of) {
    int64_t n = 1;
    for (const auto& item : items) {
        const std::string_view name = name_of(item);
        if (name.size() < prefix.size() + 2 || !name.starts_with(prefix)) continue;
        // The character after the prefix is skipped unread; digits are read as far as they go.
        int64_t number = 0;
        for (std::size_t i = prefix.size() + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
            number = std::min<int64_t>(number * 10 + (name[i] - '0'), INT32_MAX);
        n = std::max(n, number);
    }
    for (;; ++n) {
        std::string candidate(prefix);
        candidate += ' ';
        candidate += std::to_string(n);
        const bool taken = std::any_of(std::begin(items), std::end(items), [&](const auto& item) {
            return std::string_view(name_of(item)).starts_with(candidate);
        });
        if (!taken) return candidate;
    }
}

} // namespace dsp::sampler
