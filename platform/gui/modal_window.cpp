#include "gui/modal_window.h"

namespace platform::gui {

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

std::unique_ptr<modal_window> headless_modal_host::open(const CRect& where) {
    ++opened_;
    last_rect_ = where;
    last_parts_ = {where};
    return std::make_unique<window>(*this, where);
}

} // namespace platform::gui
