#include "gui/modal_window.h"

#include <algorithm>

namespace platform::gui {

CRect centred_over(const CRect& owner, const CRect& screen, CCoord width, CCoord height) {
    CCoord left = owner.left + (owner.width() - width) / 2;
    CCoord top = owner.top + (owner.height() - height) / 2;
    // Inside the screen where it fits; its top-left corner stays on the screen where it does not.
    left = std::max(screen.left, std::min(left, screen.right - width));
    top = std::max(screen.top, std::min(top, screen.bottom - height));
    CRect where(0, 0, width, height);
    where.moveTo(left, top);
    return where;
}

class headless_modal_host::window : public modal_window {
public:
    window(headless_modal_host& host, const CRect& where)
        : host_(host), image_(new COffscreenContext(where.width(), where.height(), kWhiteCColor)) {}
    ~window() override { image_->forget(); }

    CDrawContext* surface() override { return image_; }
    void show() override {
        image_->remember();
        if (host_.picture_) host_.picture_->forget();
        host_.picture_ = image_;
    }
    void reshape(const CRect& where, const std::vector<CRect>& parts) override {
        if (where.width() != image_->getWidth() || where.height() != image_->getHeight()) {
            image_->forget();
            image_ = new COffscreenContext(where.width(), where.height(), kWhiteCColor);
        }
        host_.last_rect_ = where;
        host_.last_parts_ = parts;
    }
    bool wait_event(modal_event& event) override {
        if (host_.script_.empty()) return false;
        event = host_.script_.front();
        host_.script_.pop_front();
        return true;
    }

private:
    headless_modal_host& host_;
    COffscreenContext* image_;
};

headless_modal_host::~headless_modal_host() {
    if (picture_) picture_->forget();
}

std::unique_ptr<modal_window> headless_modal_host::open(const CRect& where, modal_role role) {
    ++opened_;
    last_role_ = role;
    last_rect_ = where;
    last_parts_ = {where};
    return std::make_unique<window>(*this, where);
}

} // namespace platform::gui
