// The help page's rows: the four documents of the factory content's documentation folder, each
// opened with the desktop's application, its web page in their place while that folder is
// missing, and the four web pages. The addresses are settings ("help page ..." and "help link
// n" in "settings.cfg"), so only http and https addresses are handed to the browser.
#include <cctype>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_error.h"
#include "base/files/filepath.h"
#include "base/platform/launch.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/sampler_engine.h"
#include "engine/project/multi.h"
#include "plugin/global_data.h"
#include "plugin/global_settings.h"

namespace VST::quendel::dispatch {

namespace {

constexpr const char* help_documentation_url = "com.files.base/documentation";

struct help_document {
    int32_t tag;
    const char* file_name;
    // Of the settings' help addresses.
    std::size_t fallback;
};
constexpr help_document help_documents[] = {
    {-427, "HOLVO Oberlune Manual.pdf", 0},
    {-428, "HOLVO Oberlune Handbuch.pdf", 1},
    {-429, "Oberlune tips and tricks.pdf", 2},
    {-430, "Oberlune shortcuts.pdf", 3},
};

struct help_link {
    int32_t tag;
    std::size_t address;
};
constexpr help_link help_links[] = {{-431, 4}, {-435, 5}, {-436, 6}, {-439, 7}};

bool help_starts_with(const std::string& text, const char* prefix) {
    const std::string p(prefix);
    if (text.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (char(std::tolower(static_cast<unsigned char>(text[i]))) != p[i]) return false;
    return true;
}

void help_open_address(CVSTEffectEditor& editor, std::size_t index) {
    if (index >= ::quendel::settings::global_settings::help_address_count) return;
    const std::string& address = editor.settings.help_addresses[index];
    if (!is_web_address(address)) {
        err::log("help page: the address of \"" +
                     std::string(::quendel::settings::global_settings::help_address_keys[index]) +
                     "\" is no http or https address and is not opened",
                 err::log_level_error, err::log_file_and_console);
        return;
    }
    platform::open_url(address);
}

files::file_access& help_file_access(CVSTEffectEditor& editor) {
    oberlune::global_data* global = editor.engine.get_services().host.global_data;
    if (!global) throw err::logic_error("open_help_document() the engine has no global data!");
    return global->get_file_access();
}

} // namespace

bool is_web_address(const std::string& address) {
    if (!help_starts_with(address, "http://") && !help_starts_with(address, "https://")) return false;
    // No spaces or control characters: the opener would take them apart.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

void open_help_document(dispatch_call& call) {
    if (!call.pressed()) return;
    for (const help_document& d : help_documents) {
        if (d.tag != call.tag) continue;
        try {
            // A missing folder on the way raises; a missing file in a present folder opens nothing.
            const files::filepath folder = help_file_access(call.editor).get_file_reference_for_url(help_documentation_url);
            if (!folder.is_valid() || !folder.is_folder())
                throw files::error::folder_not_found("open_help_document() there is no documentation folder!",
                                                     std::string(), help_documentation_url);
            if (folder.has_file(d.file_name)) platform::open_file(files::filepath(folder, d.file_name));
        } catch (...) {
            help_open_address(call.editor, d.fallback);
        }
        return;
    }
}

void open_help_link(dispatch_call& call) {
    if (!call.pressed()) return;
    for (const help_link& l : help_links)
        if (l.tag == call.tag) help_open_address(call.editor, l.address);
}

} // namespace VST::quendel::dispatch
