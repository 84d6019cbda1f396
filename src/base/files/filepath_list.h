#pragma once
// The files found below dropped or chosen paths.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "base/files/filepath.h"

namespace files {

// Files collected from dropped or chosen paths, each once, in the order found.
class filepath_list {
public:
    filepath_list() = default;
    ~filepath_list() = default;

    // A file (or a link, itself) is appended; a folder adds every file below it, following
    // links to at most alias_depth folders on one branch. Hidden items are left out.
    void add(const filepath& path);

    std::size_t size() const noexcept { return paths_.size(); }
    bool empty() const noexcept { return paths_.empty(); }
    const filepath& operator[](std::size_t index) const noexcept { return paths_[index]; }
    std::vector<filepath>::const_iterator begin() const noexcept { return paths_.begin(); }
    std::vector<filepath>::const_iterator end() const noexcept { return paths_.end(); }

    static constexpr int alias_depth = 3;

private:
    void append(const filepath& path);
    void walk(const filepath& folder, int depth);

    std::vector<filepath> paths_;
    std::set<std::string> known_;
};

} // namespace files
