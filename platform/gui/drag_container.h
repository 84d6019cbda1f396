#pragma once
// What a drop from outside the editor carries: items in order, each with a type and its bytes.
// Only drops from other programs exist (no view starts a drag); the window port fills one.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/reference_counter.h"

namespace platform::gui {

class CDragContainer : public CBaseObject {
public:
    enum item_type : int32_t {
        kFile = 0,     // data: a POSIX path
        kText = 1,     // data: UTF-8 text
        kUnknown = -1,
    };

    CDragContainer() = default;

    void addItem(int32_t type, std::string data);
    void addFile(std::string path) { addItem(kFile, std::move(path)); }

    int32_t getCount() const { return static_cast<int32_t>(items_.size()); }
    // The item's bytes and type; null (and kUnknown) for an index out of range.
    const void* item(int32_t index, int32_t& size, int32_t& type) const;
    // The item's bytes as a string; empty out of range.
    std::string itemText(int32_t index) const;
    int32_t itemType(int32_t index) const;

private:
    struct entry {
        int32_t type;
        std::string data;
    };
    std::vector<entry> items_;
};

} // namespace platform::gui
