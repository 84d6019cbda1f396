#pragma once
// An installed-library list for tests: entries given by the test, in list order.
#include <optional>
#include <string>
#include <vector>

#include "base/files/library_list.h"
#include "base/strings/conversions.h"

namespace testing_support {

class fake_library_list : public files::library_list {
public:
    void add(const std::string& name, const std::string& guid, const std::string& location,
             bool valid = true) {
        files::library_entry entry;
        entry.name = name;
        entry.guid = guid;
        entry.location = files::filepath(location);
        entry.url_root = guid.empty() ? "com.files.addon/" + name : guid;
        entries_.push_back({entry, valid});
    }

    std::optional<files::library_entry> find_by_guid(const std::string& guid) const override {
        for (const auto& [entry, valid] : entries_)
            if (strings::compare_no_case(entry.guid, guid) == 0) return entry;
        return std::nullopt;
    }
    std::optional<files::library_entry> find_by_name(const std::string& name) const override {
        for (const auto& [entry, valid] : entries_)
            if (strings::compare_no_case(entry.name, name) == 0) return entry;
        return std::nullopt;
    }
    std::vector<files::library_entry> get_valid_libraries() const override {
        std::vector<files::library_entry> out;
        for (const auto& [entry, valid] : entries_)
            if (valid) out.push_back(entry);
        return out;
    }

private:
    std::vector<std::pair<files::library_entry, bool>> entries_;
};

} // namespace testing_support
