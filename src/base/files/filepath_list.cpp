#include "base/files/filepath_list.h"

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"

namespace files {

void filepath_list::add(const filepath& path) {
    if (!path.is_valid()) return;
    if (path.is_folder())
        walk(path, alias_depth);
    else
        append(path);
}

void filepath_list::append(const filepath& path) {
    if (known_.insert(path.get_path()).second) paths_.push_back(path);
}

void filepath_list::walk(const filepath& folder, int depth) {
    for (directory_iterator it(folder), end; it != end; ++it) {
        const filepath& item = it.current;
        if (item.is_hidden()) continue;
        try {
            if (item.is_alias()) {
                const filepath target = resolve_file_path(item);
                if (!target.is_folder())
                    append(target);
                else if (depth > 0)
                    walk(target, depth - 1);
            } else if (item.is_folder()) {
                walk(item, depth);
            } else {
                append(item);
            }
        } catch (const err::exception&) {
            // A broken link or a folder that cannot be read: the other items still count.
        }
    }
}

} // namespace files
