#include "vst/effect_editor.h"

#include "ui/question_scope.h"

namespace platform::vst {

bool effect_editor::getRect(ERect** rect) {
    if (!rect) return false;
    *rect = &rect_;
    return true;
}

bool effect_editor::open(void* parent) {
    // Without a parent window there is nothing to show the editor in.
    if (!parent) return false;
    system_window_ = parent;
    // A window the host used before (and closed) asks questions again.
    ui::allow_questions(parent);
    question_owner_.store(parent, std::memory_order_release);
    return true;
}

void effect_editor::close() {
    system_window_ = nullptr;
    if (void* owner = question_owner_.exchange(nullptr, std::memory_order_acq_rel)) ui::allow_questions(owner);
}

void effect_editor::end_questions() noexcept { ui::end_questions(question_owner_.load(std::memory_order_acquire)); }

} // namespace platform::vst
