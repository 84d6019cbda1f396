#pragma once
// What the layer menu's actions share: how a failure is told, and the pair of replacement
// events that frames every change of the menu's layer. GUI thread only.
#include <cstdint>
#include <string>

#include "base/files/filepath.h"

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class layer_options_ex;

namespace layer_menu_reports {

// An alert titled "Holvo Oberlune"; one that cannot be shown is logged.
void alert(const std::string& message, const void* parent) noexcept;
// Inside a catch block: what a load tells the user. A path that leads nowhere is the file
// that went since the menu was built; a foreign error has no text a person could act on.
void report_load(const void* parent) noexcept;
// What a failed save says first, before the error that names the file.
inline constexpr const char* layer_not_saved = "The layer was not saved: ";
inline constexpr const char* layer_set_not_saved = "The layer set was not saved: ";
inline constexpr const char* project_not_saved = "The project was not saved: ";
// Inside a catch block: a save that failed says so once, what was not saved first, so that
// nobody believes it saved.
void report_save(const void* parent, const char* unsaved = layer_not_saved) noexcept;
// The file's name without its extension.
std::string base_name(const files::filepath& file);
// True unless the layer is modified and the question is cancelled.
bool modified_allowed(dsp::sampler::layer_audio& layer, const char* question, const void* parent);

// 0x10025 now (unless only the end is told), 0x10026 when the replacement is over, whatever
// happened in between.
class replace_scope {
public:
    explicit replace_scope(const layer_options_ex& menu, bool announce = true);
    ~replace_scope() { end(); }
    replace_scope(const replace_scope&) = delete;
    replace_scope& operator=(const replace_scope&) = delete;
    void end() noexcept;

private:
    const layer_options_ex& menu_;
    bool ended_ = false;
};

} // namespace layer_menu_reports
} // namespace VST::quendel
