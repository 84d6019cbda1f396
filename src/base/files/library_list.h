#pragma once
// What file access needs of the installed content libraries. The list itself belongs to the
// plug-in shell, which implements this over its own store; the lookups copy what they find
// under the list's own lock, so a caller never holds that lock.
#include <optional>
#include <string>
#include <vector>

#include "base/files/filepath.h"

namespace files {

struct library_entry {
    std::string name;
    std::string guid;
    filepath location;
    // The guid, or "com.files.addon/" and a name unique among the libraries when there is none.
    std::string url_root;
};

class library_list {
public:
    virtual ~library_list() = default;

    // The library whose guid, or name, equals the text with ASCII case ignored (texts of
    // different length differ), valid or not.
    virtual std::optional<library_entry> find_by_guid(const std::string& guid) const = 0;
    virtual std::optional<library_entry> find_by_name(const std::string& name) const = 0;
    // The valid libraries, in list order.
    virtual std::vector<library_entry> get_valid_libraries() const = 0;
};

} // namespace files
