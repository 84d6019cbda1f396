#include "plugin/editor_factory.h"

#include <atomic>

namespace App {

namespace {

// Hosts make instances on several threads; the entry installs the factory before the first.
std::atomic<editor_factory*> g_factory{nullptr};

} // namespace

void install_editor_factory(editor_factory* factory) noexcept { g_factory.store(factory, std::memory_order_release); }

editor_factory* get_editor_factory() noexcept { return g_factory.load(std::memory_order_acquire); }

} // namespace App
