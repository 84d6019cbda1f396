#include "vsthost/vst_library_pool.h"

#include <algorithm>
#include <filesystem>

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/strings/conversions.h"
#include "vsthost/vst_error.h"
#include "vsthost/vst_probe.h"

namespace vst {

namespace {

// On Linux a plug-in is a shared object.
constexpr const char* plugin_extension = "so";
// The program's own file: hosting itself inside itself is refused.
constexpr const char* own_file_prefix = "Oberlune.";

bool starts_with_no_case(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && strings::compare_no_case_lexical(text.substr(0, start.size()), start) == 0;
}

std::string below(const std::string& relative_path, const std::string& name) {
    return relative_path.empty() ? name : relative_path + "/" + name;
}

// The names in a folder, sorted: Linux lists them in no particular order.
std::vector<std::string> folder_entries(const files::filepath& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.get_path(), error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const files::filepath& refuse_own_file(const files::filepath& file) {
    if (starts_with_no_case(file.get_name(), own_file_prefix))
        throw error::vst_runtime_error("oberlune ist not allowed as vst instrument!");
    return file;
}

} // namespace

vst_library_pool_item::vst_library_pool_item(const files::filepath& file, const std::string& relative_path)
    : file_(refuse_own_file(file)),
      library_(file_),
      name_(files::file_name(file.get_name()).get_base_name()),
      path_(relative_path) {}

vst_library_pool_call_back::~vst_library_pool_call_back() = default;

vst_library_pool::vst_library_pool(vst_library_pool_call_back* owner) : owner_(owner) {}

void vst_library_pool::load(const files::filepath& plugin_folder) {
    prune_missing();
    try {
        scan(plugin_folder, 2, std::string());
    } catch (...) {
        // The list keeps what could be found.
    }
    ++load_counter_;
}

void vst_library_pool::refresh(const files::filepath& plugin_folder) {
    drop_released();
    load(plugin_folder);
}

vst_library& vst_library_pool::find(int32_t unique_id) {
    for (vst_library_pool_item& item : items_) {
        if (item.unique_id_ != unique_id) continue;
        item.library_.add_reference();
        return item.library_;
    }
    throw err::runtime_error("vst plugin not found/avail!");
}

std::vector<vst_plugin_info> vst_library_pool::get_items() const {
    std::vector<vst_plugin_info> out;
    for (const vst_library_pool_item& item : items_)
        out.push_back({item.file_.get_path(), item.unique_id_, item.name_, item.vendor_, item.path_, item.category_,
                       item.enabled_ != 0});
    return out;
}

void vst_library_pool::scan(const files::filepath& folder, int depth, const std::string& relative_path) {
    if (!folder.is_valid() || !folder.exists()) return;
    for (const std::string& name : folder_entries(folder)) {
        try {
            scan_entry(folder, name, depth, relative_path);
        } catch (...) {
            // One entry that cannot be read or added does not stop the scan.
        }
    }
}

void vst_library_pool::scan_entry(const files::filepath& folder, const std::string& name, int depth,
                                  const std::string& relative_path) {
    if (name.empty() || name[0] == '.') return;
    const files::filepath entry(folder, name);
    const bool alias = entry.is_alias();
    // A link counts as what it points at, under the target's name.
    const files::filepath target = alias ? files::resolve_file_path(entry) : entry;
    const std::string path = below(relative_path, target.get_name());
    if (!target.is_folder()) {
        const files::file_name file(target.get_name());
        if (strings::compare_no_case_lexical(file.get_extension(), plugin_extension) == 0) add_plugin_file(target, path);
        return;
    }
    if (!alias)
        scan(target, depth, path);
    else if (depth != 0)
        scan(target, depth - 1, path);
}

void vst_library_pool::add_plugin_file(const files::filepath& file, const std::string& relative_path) {
    if (is_listed(file)) return;
    vst_library_pool_item& item = insert_in_order(file, relative_path);
    if (owner_) {
        owner_->item_added(*this, item);
        // Saved before the plug-in is asked, so a list that could not be saved afterwards
        // still knows the file.
        owner_->pool_changed(*this);
    }
    probe(item);
    if (owner_) {
        owner_->item_probed(*this, item);
        owner_->pool_changed(*this);
    }
}

vst_library_pool_item& vst_library_pool::insert_in_order(const files::filepath& file,
                                                         const std::string& relative_path) {
    auto before = items_.begin();
    while (before != items_.end() && strings::compare_no_case_lexical(before->path_, relative_path) <= 0) ++before;
    return *items_.insert(before, file, relative_path);
}

bool vst_library_pool::is_listed(const files::filepath& file) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const vst_library_pool_item& item) { return item.file_ == file; });
}

void vst_library_pool::probe(vst_library_pool_item& item) {
    probe_result result;
    if (!probe_in_child(item.file_, probe_timeout_, result)) {
        // Crashed, hung or refused: listed, but not offered until a refresh asks again.
        err::log("vst plugin could not be asked for its identity: " + item.file_.get_path(),
                 err::runtime_error_log_level, err::runtime_error_log_targets);
        return;
    }
    item.unique_id_ = result.unique_id;
    if (!result.vendor.empty()) item.vendor_ = result.vendor;
    item.category_ = result.category;
    item.enabled_ = 1;
}

template <class Predicate>
void vst_library_pool::remove_if(Predicate drop) {
    for (auto it = items_.begin(); it != items_.end();) {
        if (drop(*it))
            it = items_.erase(it);
        else
            ++it;
    }
}

void vst_library_pool::prune_missing() {
    // A plug-in still playing in a slot keeps its item (and its library) although its file has
    // gone; it goes at the first load after the slot let it go.
    remove_if([](vst_library_pool_item& item) {
        return !item.file_.exists() && item.library_.get_reference_count() == 0;
    });
}

void vst_library_pool::drop_released() {
    remove_if([](vst_library_pool_item& item) { return item.library_.get_reference_count() == 0; });
}

} // namespace vst
