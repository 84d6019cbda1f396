#include "fx/convolution/model_list_reader.h"

#include "audio/url/sample_url.h"
#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"

namespace dsp::sampler {

namespace {

constexpr int64_t model_list_window = (int64_t(1) << 31) - 1;

// A text that names no sample stays as written: the module refuses it when it is chosen.
std::string model_list_url(const std::string& text) {
    if (text.empty()) return text;
    try {
        return ::quendel::filez::sample_url(text).to_string();
    } catch (const err::exception& e) {
        err::log(std::string("model list: ") + e.what(), err::log_level_warning, err::log_file_and_console);
        return text;
    }
}

} // namespace

void read_model_list(const files::file_ptr& file, const std::string& file_name,
                     const std::function<void(const model_list_entry&)>& add) {
    if (file->size() > max_model_list_bytes)
        throw err::runtime_error("read_model_list() the model list \"" + file_name +
                                 "\" is larger than 1 MiB!");
    file->seek(0, files::seek_from_start);
    files::file_ptr view(new cryption::files::crypted_file<cryption::easy_crypt>(
        file, 0, model_list_window, cryption::resource_file_key()));
    const i_config_file config(*view);
    for (const i_config_file::section& section : config.get_sections()) {
        const int32_t number = section.number;
        const std::string& name = section.name;
        const std::size_t slash = name.rfind('/');
        model_list_entry e;
        const bool is_menu = config.get_bool("menu", false, number);
        e.submenu_path =
            is_menu ? name : (slash == std::string::npos ? std::string() : name.substr(0, slash));
        e.label = slash == std::string::npos ? name : name.substr(slash + 1);
        e.separator = !e.label.empty() && e.label[0] == '-';
        if (!e.separator) {
            e.url = model_list_url(config.get_string("path", "", number));
            e.picture = config.get_string("picture", "", number);
            e.volume = config.get_string("volume", "", number);
        }
        add(e);
    }
}

} // namespace dsp::sampler
