#pragma once
// The audio import's progress on the busy cover: "importing 37 of 500 audio files", the file
// being loaded, a bar and a "Cancel" button. It polls the editor's import run in every update
// pass of the frame (so the run finishes from there) and shows itself only while the run's
// cover is up. Its pictures are rows of the cover's bitmap below the page. GUI thread only.
#include <cstddef>
#include <string>

#include "gui/control.h"
#include "gui/view_container.h"

namespace VST::Controls {
class CVSTKickButton;
}

namespace VST::quendel {

class audio_import_run;

class import_progress_view : public platform::gui::CViewContainer, public platform::gui::CControlListener {
public:
    // Where it lies on the cover, and its parts in the cover's bitmap.
    static constexpr platform::gui::CRect place{136, 226, 436, 366};
    static constexpr platform::gui::CPoint panel_offset{0, 592};
    static constexpr platform::gui::CPoint track_offset{300, 592};
    static constexpr platform::gui::CPoint fill_offset{300, 602};
    static constexpr platform::gui::CPoint button_offset{300, 612};
    static constexpr platform::gui::CRect bar{20, 66, 280, 76};
    static constexpr platform::gui::CRect button{110, 98, 190, 118};
    static constexpr int32_t button_height = 20;

    // cover_picture: the cover's bitmap (retained); run outlives the view.
    import_progress_view(platform::gui::CBitmap* cover_picture, audio_import_run& run);
    ~import_progress_view() override;

    void update(platform::gui::CDrawContext* context) override;
    void drawBackgroundRect(platform::gui::CDrawContext* context, const platform::gui::CRect& rect) override;
    // The Cancel button's press.
    void valueChanged(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;

    // The longest start of the name that fits the width with "..." after it, cut between
    // characters; the whole name when it fits.
    static std::string fit_name(platform::gui::CDrawContext* context, const std::string& name,
                                platform::gui::CCoord width);

    VST::Controls::CVSTKickButton* get_cancel_button() const noexcept { return cancel_; }
    // What the view shows now.
    const std::string& get_text() const noexcept { return text_; }
    const std::string& get_file_name() const noexcept { return file_name_; }

private:
    audio_import_run& run_;
    VST::Controls::CVSTKickButton* cancel_ = nullptr;
    std::string text_;
    std::string file_name_;
    std::size_t handled_ = 0;
    std::size_t total_ = 0;
};

} // namespace VST::quendel
