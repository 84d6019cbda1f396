#include "editor/sample/saro_slice_display_edit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <thread>

#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_kind.h"
#include "base/files/file_name.h"
#include "base/files/filepath_list.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/memory/data.h"
#include "base/notifications/notification_center.h"
#include "base/platform/dialogs.h"
#include "base/sync/async_task.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "editor/sample/saro_slice_pads.h"
#include "engine/engine_locks.h"
#include "engine/import/audio_import_load.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/drag_container.h"
#include "voice/zone_sample.h"

namespace VST::quendel {

namespace {

const CColor slice_grid_colour{63, 70, 73, 200};
const CColor slice_line_colour{49, 56, 60, 255};
constexpr int32_t slice_button_width = 39;

int64_t slice_floor4(int64_t v) { return v >= 0 ? v / 4 * 4 : -((-v + 3) / 4 * 4); }

int32_t slice_frame(double f) {
    if (!(f == f)) return 0;
    return int32_t(std::clamp(std::trunc(f), -2147483647.0, 2147483647.0));
}

int32_t slice_clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

bool slice_switched_on(const tools::marker& m) { return (m.get_flags() & tools::marker::flag_removed) == 0; }

// A private copy with every analysed marker switched on again, sorted, its ends recomputed.
tools::marker_list_ptr slice_working_copy(const tools::marker_list& from) {
    tools::marker_list_ptr list(new tools::marker_list(from));
    for (std::size_t i = 0; i < list->size(); ++i) {
        const tools::marker& m = *list->at(i);
        if (m.get_source_position() != -1 && !slice_switched_on(m)) list->switch_on(m.get_id());
    }
    list->sort_by_start();
    list->update_ends();
    return list;
}

std::size_t slice_index_of(const tools::marker_list& list, int32_t id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list.at(i)->get_id() == id) return i;
    return list.size();
}

template <class Lock>
struct slice_hold {
    explicit slice_hold(Lock& l) : lock(l) { lock.lock(); }
    ~slice_hold() { lock.unlock(); }
    slice_hold(const slice_hold&) = delete;
    slice_hold& operator=(const slice_hold&) = delete;
    Lock& lock;
};

} // namespace

// The load of a dropped file on the display's worker: the audio through the pools, their
// pending jobs and their top-up. It touches no view and no layer.
class saro_slice_display_edit::load_job : public synchronization::async_job {
public:
    load_job(audio_import_load& load, ::quendel::filez::audio_pools& pools, std::atomic<bool>& done)
        : load_(load), pools_(pools), done_(done) {}
    void execute() override {
        try {
            load_.run();
            pools_.wait_for_pending_jobs();
            pools_.prefill();
        } catch (const err::exception& e) {
            err::log(std::string("slice editor: the load ended with an error: ") + e.what(), err::log_level_error,
                     err::log_file_and_console);
        } catch (...) {
            err::log("slice editor: the load ended with an unknown error", err::log_level_error, err::log_file_and_console);
        }
        done_.store(true, std::memory_order_release);
    }

private:
    audio_import_load& load_;
    ::quendel::filez::audio_pools& pools_;
    std::atomic<bool>& done_;
};

saro_slice_display_edit::saro_slice_display_edit(const CRect& size, CControlListener* listener, CBitmap* background,
                                                 const CPoint& background_offset, const CColor& fill,
                                                 const CColor& line, dsp::sampler::layer_audio* layer,
                                                 const saro_slice_display_parts& parts)
    : audio_display_draw(size, listener, background, background_offset, 0, nullptr, fill, line, line, fill, line),
      layer_(layer), layer_id_(layer ? layer->get_id() : 0), parts_(parts),
      changed_observer_(this, &saro_slice_display_edit::on_changed),
      pad_observer_(this, &saro_slice_display_edit::on_pad_pressed),
      import_observer_(this, &saro_slice_display_edit::on_import) {
    for (CView* v : std::initializer_list<CView*>{parts_.reverse, parts_.lock, parts_.play_mode})
        if (v) v->setVisible(false);
    if (parts_.hint) parts_.hint->setVisible(true);
    if (parts_.handle) parts_.handle->remember();
    clock = [] { return int64_t(std::time(nullptr)); };
    corvath::notification_center& center = corvath::notification_center::instance();
    center.add_observer(&changed_observer_, saro_slice::changed_notification, nullptr);
    center.add_observer(&pad_observer_, saro_slice::pad_pressed_notification, nullptr);
    // Only the layer's own menu asks this display to import.
    if (layer_) center.add_observer(&import_observer_, saro_slice::import_notification, layer_);
}

saro_slice_display_edit::~saro_slice_display_edit() {
    corvath::notification_center& center = corvath::notification_center::instance();
    center.remove_observer(&changed_observer_, saro_slice::changed_notification, nullptr);
    center.remove_observer(&pad_observer_, saro_slice::pad_pressed_notification, nullptr);
    if (layer_) center.remove_observer(&import_observer_, saro_slice::import_notification, layer_);
    if (load_) {
        load_->cancel();
        while (!load_done_.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        load_->release();
    }
    worker_.reset();
    if (parts_.handle) parts_.handle->forget();
}

// ---- small parts --------------------------------------------------------------------------------

dsp::sampler::layer_audio* saro_slice_display_edit::get_layer() const {
    if (!layer_) return nullptr;
    if (!parts_.engine) return layer_;
    dsp::sampler::layer_audio* now = parts_.engine->get_layer(layer_id_);
    return now == layer_ ? now : nullptr;
}

bool saro_slice_display_edit::still_shown() const {
    dsp::sampler::layer_audio* layer = get_layer();
    if (!layer || !current_sample || !current_zone) return false;
    const dsp::sampler::zone_ptr first = layer->get_first_audio_zone();
    return first.get() == current_zone.get();
}

tools::marker_lookup_ptr saro_slice_display_edit::lookup() const {
    return current_sample ? current_sample->slices().get_lookup() : tools::marker_lookup_ptr();
}

saro_slice::slot_names saro_slice_display_edit::read_slot_names() const { return saro_slice::read_slot_names(get_layer()); }

int32_t saro_slice_display_edit::get_slot_mask() const { return saro_slice::slot_mask(read_slot_names()); }

std::string saro_slice_display_edit::get_selected_name() const {
    slice_hold<platform::sys::spin_lock> hold(name_lock_);
    return selected_name_;
}

void saro_slice_display_edit::set_selected_name(const std::string& name) {
    std::string old;
    {
        slice_hold<platform::sys::spin_lock> hold(name_lock_);
        old.swap(selected_name_);
        selected_name_ = name;
    }
}

bool saro_slice_display_edit::is_hint_shown() const { return parts_.hint && parts_.hint->isVisible(); }

void saro_slice_display_edit::hide_hint() {
    if (!is_hint_shown()) return;
    parts_.hint->setVisible(false);
    setDirty(true);
}

void saro_slice_display_edit::send(int32_t event) {
    if (auto* to = dynamic_cast<VST::Controls::CVSTControlListener*>(getListener())) to->message(event, nullptr);
}

void saro_slice_display_edit::take_waveform() {
    take_draw_data();
    current_zone.reset();
    current_sample = nullptr;
    if (parts_.move_area) parts_.move_area->set_geometry(nullptr);
}

void saro_slice_display_edit::publish(const tools::marker_list& list) {
    if (current_sample) current_sample->slices().create(list);
    setDirty(true);
}

void saro_slice_display_edit::preview(const tools::marker_ptr& region) {
    dsp::sampler::layer_audio* layer = get_layer();
    if (!region || !layer || !current_zone || !still_shown()) return;
    layer->preview_zone_range(current_zone->get_id(), region->get_start(), region->get_end(), nullptr, 1.0f);
}

double saro_slice_display_edit::frame_at(double x) const {
    if (!current_sample || x < 0.0 || x >= double(size_.width())) return -1.0;
    const double f = pixel_to_frame(x);
    return f >= 0.0 && f < get_length() ? f : -1.0;
}

int64_t saro_slice_display_edit::snapped_column(double frame) const {
    const int64_t p = int64_t(std::clamp(std::trunc(frame_to_pixel(frame)), -1.0e15, 1.0e15));
    const int64_t s = int64_t(std::trunc(get_scroll_offset()));
    return int64_t(size_.left) + 2 + slice_floor4(p + s - 2) - s;
}

// ---- the base's operations ----------------------------------------------------------------------

void saro_slice_display_edit::set_zoom(float frames_per_pixel) {
    // Redrawn, the hint kept: only the view's own zoom buttons hide it.
    if (frames_per_pixel != get_zoom() && is_hint_shown()) setDirty(true);
    audio_display_draw::set_zoom(frames_per_pixel);
}

void saro_slice_display_edit::set_scroll_offset(double columns) {
    if (columns != get_scroll_offset() && is_hint_shown()) hide_hint();
    audio_display_draw::set_scroll_offset(columns);
    update_slot_buttons();
}

void saro_slice_display_edit::draw(CDrawContext* context) { drawRect(context, size_); }

void saro_slice_display_edit::drawRect(CDrawContext* context, const CRect& update) {
    audio_display_draw::drawRect(context, update);
    const int64_t left = size_.left, right = size_.right, top = size_.top, bottom = size_.bottom;
    const auto fill = [&](const CColor& colour, int64_t l, int64_t t, int64_t r, int64_t b) {
        l = std::max<int64_t>(l, std::max<int64_t>(update.left, left));
        r = std::min<int64_t>(r, std::min<int64_t>(update.right, right));
        t = std::max<int64_t>(t, top);
        b = std::min<int64_t>(b, bottom);
        if (l >= r || t >= b) return;
        context->setFillColor(colour);
        context->fillRect(CRect(l, t, r, b));
    };
    const int64_t s = int64_t(std::trunc(get_scroll_offset()));
    for (int64_t x = left + 2 - (s % 4 + 4) % 4; x <= right; x += 4)
        if (x >= int64_t(update.left) - 2 && x < int64_t(update.right) + 2) fill(slice_grid_colour, x, top, x + 2, bottom);

    handle_marker_id = 0;
    if (!current_sample) {
        setDirty(false);
        return;
    }
    const saro_slice::slot_names names = read_slot_names();
    const std::string selected = get_selected_name();
    const tools::marker_list_ptr markers = current_sample->slices().get_markers();
    const int64_t first = current_sample->get_start_frame(), last = current_sample->get_end_frame();
    const auto visible = [&](const tools::marker& m) {
        return slice_switched_on(m) && snapped_column(m.get_end()) >= left - 5 &&
               snapped_column(m.get_start()) <= right + 5 && m.get_start() >= first && m.get_start() < last;
    };
    if (markers) {
        for (std::size_t i = 0; i < markers->size(); ++i) {
            const tools::marker& m = *markers->at(i);
            if (!visible(m)) continue;
            const int64_t xs = snapped_column(m.get_start());
            const int64_t l = xs + 2, r = snapped_column(m.get_end());
            if (const int32_t slot = saro_slice::slot_of(names, m.get_name()); slot >= 0) {
                const saro_slot_colour& c = saro_slot_colour_of(slot);
                if (m.get_name() != selected) {
                    fill(c.dark, l, top, r, bottom);
                } else {
                    fill(c.bright, l, top + 5, l + 5, bottom - 5);
                    fill(c.bright, r - 5, top + 5, r, bottom - 5);
                    fill(c.bright, l, top, r, top + 5);
                    fill(c.bright, l, bottom - 5, r, bottom);
                    fill(c.bright, l, top, r, top + 1);
                    fill(c.dark, l + 4, top + 4, r - 4, bottom - 4);
                }
            }
            fill(slice_line_colour, xs, top, xs + 2, bottom);
            fill(slice_line_colour, xs - 1, top, xs + 3, top + 1);
            fill(slice_line_colour, xs - 1, bottom - 1, xs + 3, bottom);
        }
        for (std::size_t i = 0; i < markers->size(); ++i) {
            const tools::marker& m = *markers->at(i);
            if (!visible(m) || selected.empty() || m.get_name() != selected || saro_slice::slot_of(names, selected) < 0)
                continue;
            const int64_t w = parts_.handle ? int64_t(parts_.handle->getWidth()) : 8;
            const int64_t h = parts_.handle_height > 0 ? parts_.handle_height : 16;
            const int64_t v = (top + bottom) / 2;
            int64_t a = snapped_column(m.get_start()) - w / 2 + 1;
            int64_t b = snapped_column(m.get_end()) - w / 2 + 1;
            if (a < left) a = left;
            if (b + w > right) b = right - w;
            handle_a = CRect(a, v - h / 2, a + w, v - h / 2 + h);
            handle_b = CRect(b, v - h / 2, b + w, v - h / 2 + h);
            handle_marker_id = m.get_id();
            if (parts_.handle) {
                parts_.handle->draw(context, handle_a, parts_.handle_offset);
                parts_.handle->draw(context, handle_b, parts_.handle_offset);
            }
            break;
        }
    }
    setDirty(false);
}

// ---- the idle update ----------------------------------------------------------------------------

void saro_slice_display_edit::update(CDrawContext* context) {
    dsp::sampler::layer_audio* layer = get_layer();
    if (!layer) {
        audio_display_draw::update(context);
        return;
    }
    ::quendel::filez::sample_url pending;
    {
        slice_hold<platform::sys::spin_lock> hold(import_lock_);
        std::swap(pending, pending_import_);
    }
    if (!pending.empty()) start_import(pending);
    if (load_ && load_done_.load(std::memory_order_acquire)) finish_import();

    const dsp::sampler::zone_ptr first = layer->get_first_audio_zone();
    if (!first || !first->sample().has_source()) {
        if (current_sample || get_draw_data()) take_waveform();
    } else if (set_audio_source(&first->sample().get_source(), 0.0, 16.0f, 0.0f, 1.0f)) {
        current_zone = first;
        current_sample = &current_zone->sample();
        set_zoom(get_frames_per_pixel());
        if (parts_.move_area) parts_.move_area->set_geometry(get_view_geometry());
        selected_slot = -1;
        set_selected_name(std::string());
        slot_mask = get_slot_mask();
        update_slot_buttons();
        saro_slice::post_changed(layer_, -1, slot_mask);
    }
    audio_display_draw::update(context);
}

void saro_slice_display_edit::start_import(const ::quendel::filez::sample_url& url) {
    dsp::sampler::layer_audio* layer = get_layer();
    ::quendel::filez::audio_pools* pools = parts_.engine ? parts_.engine->get_services().pools : nullptr;
    if (!layer || !pools) {
        if (parts_.hint) {
            parts_.hint->set_text("Cannot import audio file: no audio pools to load it into.");
            parts_.hint->setVisible(true);
        }
        return;
    }
    // One load at a time; a newer file waits for the next pass.
    if (load_) {
        queue_import(url);
        return;
    }
    if (!worker_) {
        worker_ = std::make_unique<synchronization::async_task>(4);
        worker_->run();
    }
    load_ = std::make_unique<audio_import_load>(*pools, std::vector<::quendel::filez::sample_url>{url},
                                                layer->reads_whole_samples());
    load_done_.store(false, std::memory_order_release);
    try {
        worker_->add_job(memory::intrusive_ptr<synchronization::async_job>(new load_job(*load_, *pools, load_done_)));
    } catch (...) {
        load_.reset();
        throw;
    }
}

void saro_slice_display_edit::finish_import() {
    std::unique_ptr<audio_import_load> load = std::move(load_);
    dsp::sampler::layer_audio* layer = get_layer();
    ::quendel::filez::audio_pools* pools = parts_.engine ? parts_.engine->get_services().pools : nullptr;
    if (!layer || !pools) return;
    std::vector<audio_import_load::loaded_file>& loaded = load->get_loaded();
    if (loaded.empty() || !loaded.front().audio) {
        // The layer keeps its zones; the hint tells why.
        std::string reason = "Cannot import audio file.";
        if (!load->get_refusals().empty()) {
            reason += ' ';
            reason += load->get_refusals().front().reason;
        }
        if (parts_.hint) {
            parts_.hint->set_text(reason);
            parts_.hint->setVisible(true);
        }
        load->release();
        return;
    }
    const audio_import_load::loaded_file& file = loaded.front();
    send(0x10023);
    take_waveform();
    try {
        dsp::sampler::zone_settings s;
        s.id = -1;
        s.root_key = 60;
        s.key_low = 60;
        s.key_high = 72;
        s.velocity_low = 0;
        s.velocity_high = 127;
        s.name = file.url.get_file_name();
        s.flags = dsp::sampler::zone::flag_selected | dsp::sampler::zone::flag_fixed_pitch;
        s.play_mode = dsp::sampler::zone::play_sample;
        dsp::sampler::zone_sample part(file.audio.get(), &pools->get_page_allocator(), file.url.to_string());
        part.slices().set_length(int32_t(std::clamp<int64_t>(part.get_source_length(), 0, INT32_MAX)));
        const dsp::sampler::zone made(s, part);
        // Only now that the audio is there do the old zones go (with their undo copy).
        layer->remove_all_audio_zones();
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_zone(made);
        }
        // A slice layer plays through its layer section's filter envelope, delay and reverb.
        layer->add_saro_default_modules();
        layer->refresh_sections();
        std::string base = file.url.get_file_name();
        strings::remove_extension(base);
        layer->set_name(base);
    } catch (const err::exception& e) {
        if (parts_.hint) {
            parts_.hint->set_text(std::string("Cannot import audio file. ") + e.what());
            parts_.hint->setVisible(true);
        }
    }
    load->release();
    send(0x10024);
    saro_slice::run_statement(layer, saro_slice::create_statement);
    slot_mask = get_slot_mask();
    saro_slice::post_changed(layer, selected_slot, slot_mask);
}

// ---- slots --------------------------------------------------------------------------------------

void saro_slice_display_edit::randomize_slices() {
    dsp::sampler::layer_audio* layer = get_layer();
    if (!layer) return;
    saro_slice::run_statement(layer, saro_slice::randomize_statement);
    drag_mode = drag_idle;
    set_selected_name(std::string());
    selected_slot = -1;
    slot_mask = get_slot_mask();
    update_slot_buttons();
    saro_slice::post_changed(layer, -1, slot_mask);
    setDirty(true);
    hide_hint();
}

void saro_slice_display_edit::set_reverse(bool on) {
    if (!current_sample || !get_layer() || selected_slot < 0) return;
    saro_slice::run_statement(get_layer(), saro_slice::flag_statement("reverse", selected_slot, on));
}

void saro_slice_display_edit::set_locked(bool on) {
    if (!current_sample || !get_layer() || selected_slot < 0) return;
    saro_slice::run_statement(get_layer(), saro_slice::flag_statement("locked", selected_slot, on));
}

void saro_slice_display_edit::set_play_mode(int32_t mode) {
    if (!current_sample || !get_layer() || selected_slot < 0) return;
    saro_slice::run_statement(get_layer(), saro_slice::play_mode_statement(selected_slot, mode));
}

void saro_slice_display_edit::update_slot_buttons() {
    dsp::sampler::layer_audio* layer = get_layer();
    if (!current_sample || !layer) return;
    const std::string selected = get_selected_name();
    const std::initializer_list<CView*> buttons{parts_.reverse, parts_.play_mode, parts_.lock};
    if (!selected.empty() && selected_slot >= 0) {
        const tools::marker_lookup_ptr shown = lookup();
        const tools::marker_ptr m = shown ? shown->find(selected) : tools::marker_ptr();
        if (!m) return;
        const int64_t l = snapped_column(m->get_start()) + 2, r = snapped_column(m->get_end());
        const int64_t mid = (l + r) / 2;
        const int64_t top = size_.top;
        const int64_t rows[3][2] = {{4, 43}, {43, 82}, {82, 121}};
        int i = 0;
        for (CView* b : buttons) {
            if (b) {
                const CRect at(mid - 19, top + rows[i][0], mid - 19 + slice_button_width + 1, top + rows[i][1]);
                b->setViewSize(at);
                b->setMouseableArea(at);
            }
            ++i;
        }
        if (parts_.reverse) parts_.reverse->setValue(saro_slice::read_flag(layer, "reverse", selected_slot) ? 1.0f : 0.0f);
        if (parts_.lock) parts_.lock->setValue(saro_slice::read_flag(layer, "locked", selected_slot) ? 1.0f : 0.0f);
        if (parts_.play_mode) {
            const int32_t state = saro_slice::read_flag(layer, "one_shot", selected_slot) ? 2
                                  : saro_slice::read_flag(layer, "loop", selected_slot) ? 1
                                                                                         : 0;
            parts_.play_mode->setValue(float(state) / 2.0f);
        }
        for (CView* b : buttons)
            if (b) {
                b->setVisible(true);
                b->setDirty(true);
            }
        if (parts_.move_area) {
            parts_.move_area->selected_slot = selected_slot;
            parts_.move_area->band_start = m->get_start();
            parts_.move_area->band_end = m->get_end();
            parts_.move_area->setDirty(true);
        }
        setDirty(true);
        return;
    }
    for (CView* b : buttons)
        if (b) b->setVisible(false);
    if (parts_.move_area) {
        parts_.move_area->selected_slot = -1;
        parts_.move_area->band_start = 0;
        parts_.move_area->band_end = 0;
        parts_.move_area->setDirty(true);
    }
    setDirty(true);
}

// ---- notifications ---------------------------------------------------------------------------------

void saro_slice_display_edit::on_changed(const corvath::notification_ptr&, dsp::sampler::layer_audio* of, int32_t,
                                         int32_t) {
    if (of == layer_) setDirty(true);
}

void saro_slice_display_edit::on_pad_pressed(const corvath::notification_ptr&, dsp::sampler::layer_audio* of, int32_t) {
    if (of == layer_) hide_hint();
}

void saro_slice_display_edit::queue_import(const ::quendel::filez::sample_url& url) {
    slice_hold<platform::sys::spin_lock> hold(import_lock_);
    pending_import_ = url;
}

void saro_slice_display_edit::on_import(const corvath::notification_ptr&, const ::quendel::filez::sample_url* url) {
    // The layer changes only once the audio is there (finish_import, between 0x10023 and
    // 0x10024): the editor's full update after 0x10024 builds the panel anew, which would let go
    // of an import still waiting here.
    if (url) queue_import(*url);
}

bool saro_slice_display_edit::onDrop(CDrawContext*, platform::gui::CDragContainer* drag, const CPoint&) {
    if (!drag || drag->getCount() == 0) return true;
    files::filepath_list paths;
    bool any_file = false;
    for (int32_t i = 0; i < drag->getCount(); ++i) {
        if (drag->itemType(i) != platform::gui::CDragContainer::kFile) continue;
        any_file = true;
        try {
            paths.add(files::filepath(drag->itemText(i)));
        } catch (const err::exception&) {
        }
    }
    std::vector<files::filepath> accepted;
    for (const files::filepath& p : paths) {
        try {
            files::hdd_file in(p, files::File_Read_Access);
            const int32_t kind = files::get_file_type(in);
            if (kind == files::file_kind_wave || kind == files::file_kind_aiff || kind == files::file_kind_ogg)
                accepted.push_back(p);
        } catch (const err::exception&) {
        }
    }
    if (!any_file || accepted.empty()) {
        if (parts_.hint) {
            parts_.hint->set_text(cannot_import_text);
            parts_.hint->setVisible(true);
        }
        setDirty(true);
        return true;
    }
    hide_hint();
    bool refused = false;
    ::quendel::filez::sample_url first;
    for (const files::filepath& p : accepted) {
        if (!p.is_valid()) continue;
        ::quendel::filez::sample_url url = parts_.files ? ::quendel::filez::sample_url(p, *parts_.files)
                                                        : ::quendel::filez::sample_url();
        if (url.empty()) {
            refused = true;
            continue;
        }
        if (first.empty()) first = url;
    }
    if (refused) platform::message_box(no_url_text, platform::alert_title);
    if (!first.empty()) queue_import(first);
    return true;
}

// ---- the payload ------------------------------------------------------------------------------------

void saro_slice_display_edit::write_payload(const tools::marker_ptr& region) {
    if (!region || !parts_.files) return;
    try {
        const files::filepath folder = parts_.files->get_folder_for_url(payload_folder);
        if (!folder.is_valid()) return;
        // A generator of the display's own: seeding the process's would change the random
        // choices of the playing layers. The same second gives the same name.
        std::minstd_rand digits(uint32_t(clock ? clock() : 0));
        std::string name;
        for (int i = 0; i < 16; ++i) name += char('0' + digits() % 10);
        name += ".xml";
        const std::string text = saro_slice::payload_text(region->get_name());
        const files::filepath file = files::create_file(folder, name);
        const memory::heap_data data(text.size() + 1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        files::write_data_to_file(file, data);
        last_payload_path = file.get_path();
    } catch (const err::exception& e) {
        err::log(std::string("slice editor: the slice payload was not written: ") + e.what(), err::log_level_error,
                 err::log_file_and_console);
    }
}

// ---- the mouse --------------------------------------------------------------------------------------

CMouseEventResult saro_slice_display_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (buttons & platform::gui::kLButton) {
        mouse_down_point = where;
        mouse_down_frame = -1.0;
        drag_mode = drag_idle;
        const tools::marker_lookup_ptr shown = still_shown() ? lookup() : tools::marker_lookup_ptr();
        if (still_shown()) hide_hint();
        if (shown) {
            const saro_slice::slot_names names = read_slot_names();
            const std::string selected = get_selected_name();
            const tools::marker_ptr handled = shown->find_by_id(handle_marker_id);
            if (handled && handled->get_name() == selected && !selected.empty()) {
                if (handle_a.pointInside(where)) {
                    press_start_handle(*handled, where, names);
                    return platform::gui::kMouseEventHandled;
                }
                if (handle_b.pointInside(where)) {
                    press_end_handle(*handled, where, names);
                    return platform::gui::kMouseEventHandled;
                }
            }
            mouse_down_frame = frame_at(double(where.x - size_.left));
            if (mouse_down_frame != -1.0) {
                if (const tools::marker_ptr r = shown->find_at(slice_frame(mouse_down_frame))) {
                    const int32_t slot = saro_slice::slot_of(names, r->get_name());
                    if (slot >= 0) {
                        if (r->get_name() != selected) {
                            set_selected_name(r->get_name());
                            selected_slot = slot;
                            update_slot_buttons();
                            saro_slice::post_changed(get_layer(), slot, slot_mask = saro_slice::slot_mask(names));
                            setDirty(true);
                        }
                    } else if (!selected.empty()) {
                        set_selected_name(std::string());
                        selected_slot = -1;
                        update_slot_buttons();
                        saro_slice::post_changed(get_layer(), -1, slot_mask = saro_slice::slot_mask(names));
                        setDirty(true);
                    }
                    drag_mode = drag_pressed;
                }
            }
        }
    }
    onMouseMoved(where, buttons);
    return platform::gui::kMouseEventHandled;
}

void saro_slice_display_edit::press_start_handle(const tools::marker& m, const CPoint& where,
                                                 const saro_slice::slot_names& names) {
    drag_mode = drag_start_border;
    grab_offset = int32_t(where.x - int64_t(std::trunc(frame_to_pixel(m.get_start()))) - size_.left);
    moved_marker_id = dragged_slice_id = m.get_id();
    snapshot = current_sample->slices().copy_list();
    working = slice_working_copy(*current_sample->slices().copy_list());
    initial_border = m.get_start();
    lower_limit = 0;
    upper_limit = std::max(m.get_start(), m.get_end() - min_region_frames);
    // Never left of the end of the slot region before it.
    const std::size_t at = slice_index_of(*snapshot, moved_marker_id);
    for (std::size_t i = at; i-- > 0;) {
        const tools::marker& before = *snapshot->at(i);
        if (slice_switched_on(before) && saro_slice::slot_of(names, before.get_name()) >= 0) {
            lower_limit = before.get_end();
            break;
        }
    }
}

void saro_slice_display_edit::press_end_handle(const tools::marker& m, const CPoint& where,
                                               const saro_slice::slot_names& names) {
    drag_mode = drag_end_border;
    grab_offset = int32_t(where.x - int64_t(std::trunc(frame_to_pixel(m.get_end()))) - size_.left);
    snapshot = current_sample->slices().copy_list();
    const int32_t p = std::min(m.get_end(), snapshot->get_length());
    tools::marker_ptr neighbour = snapshot->find_at(p);
    if (neighbour && neighbour->get_start() != p) neighbour.reset();
    moved_marker_id = neighbour ? neighbour->get_id() : 0;
    dragged_slice_id = m.get_id();
    working = slice_working_copy(*snapshot);
    initial_border = m.get_end();
    lower_limit = std::min(m.get_end(), m.get_start() + min_region_frames);
    upper_limit = snapshot->get_length();
    if (neighbour) {
        // Never right of the start of the next slot region.
        for (std::size_t i = slice_index_of(*snapshot, neighbour->get_id()); i < snapshot->size(); ++i) {
            const tools::marker& next = *snapshot->at(i);
            if (slice_switched_on(next) && saro_slice::slot_of(names, next.get_name()) >= 0) {
                upper_limit = next.get_start();
                break;
            }
        }
        if (neighbour->get_source_position() == -1 && neighbour->get_start() == p)
            snapshot->remove_marker(neighbour->get_id());
    }
}

CMouseEventResult saro_slice_display_edit::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & platform::gui::kLButton)) return platform::gui::kMouseEventHandled;
    const bool alt = (buttons & platform::gui::kAlt) != 0;
    if (drag_mode == drag_idle || drag_mode == drag_pressed) {
        const bool moved = std::abs(int64_t(where.x - mouse_down_point.x)) > 5 ||
                           std::abs(int64_t(where.y - mouse_down_point.y)) > 5;
        const tools::marker_lookup_ptr shown = still_shown() ? lookup() : tools::marker_lookup_ptr();
        if (moved && shown && mouse_down_frame != -1.0) {
            if (selected_slot < 0) {
                drag_mode = drag_out;
                write_payload(shown->find_at(slice_frame(mouse_down_frame)));
            } else {
                drag_mode = drag_reassign;
                cached_names = read_slot_names();
            }
        }
    }
    if (drag_mode == drag_reassign) reassign(where);
    else if (drag_mode == drag_end_border) move_end_border(where, alt);
    else if (drag_mode == drag_start_border) move_start_border(where, alt);
    return platform::gui::kMouseEventHandled;
}

void saro_slice_display_edit::reassign(const CPoint& where) {
    if (!still_shown() || selected_slot < 0) return;
    const double f = frame_at(double(where.x - size_.left));
    const tools::marker_lookup_ptr shown = lookup();
    if (f == -1.0 || !shown) return;
    const tools::marker_ptr r = shown->find_at(slice_frame(f));
    // A region of another slot is passed over.
    if (!r || saro_slice::slot_of(cached_names, r->get_name()) >= 0) return;
    saro_slice::run_statement(get_layer(), saro_slice::name_statement(selected_slot, r->get_name()));
    set_selected_name(r->get_name());
    cached_names[std::size_t(selected_slot)] = r->get_name();
    slot_mask = saro_slice::slot_mask(cached_names);
    update_slot_buttons();
    saro_slice::post_changed(get_layer(), selected_slot, slot_mask);
}

void saro_slice_display_edit::move_end_border(const CPoint& where, bool alt) {
    if (!still_shown() || !snapshot || !working) return;
    tools::marker_list list(*snapshot);
    const int32_t f = slice_frame(pixel_to_frame(double(where.x - size_.left - grab_offset)));
    int32_t m = f < lower_limit ? lower_limit : std::min(f, upper_limit);
    const tools::marker_ptr under = working->find_any_at(std::min(m, working->get_length() - 1));
    tools::marker_ptr low = working->find_any_at(lower_limit);
    if (!low && working->size() > 0) low = working->at(0);
    if (!under) return;
    if (!alt && low) {
        if (low->get_end() < m) {
            const double middle = double(under->get_start() + under->get_end()) / 2.0 - grab_offset * double(get_zoom());
            m = double(f) < middle ? under->get_start() : under->get_end();
        } else {
            m = low->get_end();
        }
    }
    const int32_t b = slice_clamp(m, lower_limit, upper_limit);
    if (b < initial_border) list.switch_on_range(b, initial_border);
    list.remove_range(lower_limit + 1, b);
    const tools::marker_ptr at = list.find_at(b);
    if (!at || at->get_start() != b) list.insert_copy(tools::marker(std::string(), -1, b, b, 0, 0));
    publish(list);
    update_slot_buttons();
    saro_slice::post_changed(get_layer(), selected_slot, slot_mask);
}

void saro_slice_display_edit::move_start_border(const CPoint& where, bool alt) {
    if (!still_shown() || !snapshot || !working) return;
    tools::marker_list list(*snapshot);
    const int32_t f = slice_frame(pixel_to_frame(double(where.x - size_.left - grab_offset)));
    int32_t n = slice_clamp(f, lower_limit, upper_limit);
    const tools::marker_ptr under = working->find_any_at(n);
    tools::marker_ptr high = working->find_any_at(upper_limit);
    if (!high && working->size() > 0) high = working->at(working->size() - 1);
    if (!under) return;
    if (!alt && high) {
        if (n < high->get_start()) {
            const double middle = double(under->get_start() + under->get_end()) / 2.0 - grab_offset * double(get_zoom());
            n = double(f) < middle ? under->get_start() : under->get_end();
        } else {
            n = high->get_start();
        }
        n = slice_clamp(n, lower_limit, upper_limit);
    }
    const tools::marker_ptr moved = list.find_by_id(moved_marker_id);
    if (!moved) return;
    tools::marker copy(*moved);
    copy.set_start(n);
    if (initial_border < n) list.switch_on_range(initial_border, n);
    list.remove_range(n, upper_limit);
    list.replace_or_insert(moved_marker_id, copy);
    if (initial_border == lower_limit && n != lower_limit && !list.find_starting_at(initial_border))
        list.insert_copy(tools::marker(std::string(), -1, initial_border, initial_border, 0, 0));
    publish(list);
    update_slot_buttons();
    saro_slice::post_changed(get_layer(), selected_slot, slot_mask);
}

void saro_slice_display_edit::release_start_border() {
    const tools::marker_list_ptr list = current_sample->slices().copy_list();
    const tools::marker_ptr moved = list->find_by_id(moved_marker_id);
    if (!moved) return;
    const int32_t origin = moved->get_source_position();
    if (origin != -1 && origin != moved->get_start()) {
        const tools::marker_ptr there = list->find_any_at(origin);
        if (there && there->get_start() == origin) {
            if (slice_switched_on(*there)) {
                list->remove_marker(there->get_id());
                publish(*list);
                saro_slice::post_changed(get_layer(), selected_slot, slot_mask);
            }
        } else {
            // The analysed position keeps a switched-off marker of its own.
            tools::marker back(*moved);
            back.set_start(origin);
            back.set_name(std::string());
            back.set_flags(back.get_flags() & ~tools::marker::flag_removed);
            const int32_t id = list->insert_copy(back);
            list->remove_marker(id);
            publish(*list);
            saro_slice::post_changed(get_layer(), selected_slot, slot_mask);
        }
    }
    const tools::marker_lookup_ptr shown = lookup();
    preview(shown ? shown->find_by_id(moved_marker_id) : tools::marker_ptr());
}

CMouseEventResult saro_slice_display_edit::onMouseUp(CPoint&, const int32_t&) {
    if (still_shown()) {
        const tools::marker_lookup_ptr shown = lookup();
        if (drag_mode == drag_start_border) {
            release_start_border();
        } else if (drag_mode == drag_end_border) {
            preview(shown ? shown->find_by_id(dragged_slice_id) : tools::marker_ptr());
        } else if (drag_mode == drag_pressed && mouse_down_frame != -1.0) {
            preview(shown ? shown->find_at(slice_frame(mouse_down_frame)) : tools::marker_ptr());
        }
    }
    drag_mode = drag_idle;
    return platform::gui::kMouseEventHandled;
}

} // namespace VST::quendel
