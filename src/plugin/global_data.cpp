#include "plugin/global_data.h"

#include <sched.h>

#include <cstdlib>
#include <mutex>

#include "audio/cache/direct_from_disk_async.h"
#include "base/err/exception.h"
#include "base/files/folder_operations.h"
#include "base/log/logbook.h"
#include "base/platform/folders.h"
#include "base/platform/local_time.h"
#include "base/platform/process.h"
#include "fx/core/wave_tables.h"
#include "sys/critical_region.h"
#include "sys/scheduling.h"
#include "sys/spin_lock.h"
#include "ui/back_end.h"

namespace oberlune {
namespace {

constexpr uint32_t file_and_console = corvath::log_to_file | corvath::log_to_console;
// Decoded pages an offline render keeps while no voice plays them, at most: a live host's
// budget is made for a library of a thousand streamed samples, while a render decoding them
// anew for every note would take twice the time.
constexpr uint64_t offline_idle_megabytes = 16;

void step(const std::string& text) { corvath::logbook::message(text, corvath::log_debug, file_and_console); }

void log_error(const std::string& text) { corvath::logbook::message(text, corvath::log_error, file_and_console); }

// The region serialises building and freeing; the count is read without it.
platform::sys::critical_region& state_region() {
    static platform::sys::critical_region region;
    return region;
}
std::atomic<int32_t> holder_count{0};
global_data* state = nullptr;

// A preferences or log folder that cannot be had leaves the file it would hold unwritten;
// the plug-in still starts.
files::filepath folder_or_empty(files::filepath (*get)(), const char* what) {
    try {
        return get();
    } catch (const platform::home_folder_error& e) {
        // Every folder of a home that cannot be had says the same: said once.
        if (e.is_first()) log_error(e.what());
        return files::filepath();
    } catch (const err::exception& e) {
        log_error(std::string("global_data: no ") + what + " folder: " + e.what());
        return files::filepath();
    }
}

// The folder when it exists.
files::filepath sub_folder(const files::filepath& folder, const char* name) {
    if (!folder.is_valid() || !folder.has_sub_folder(name)) return files::filepath();
    try {
        return files::filepath(folder, name);
    } catch (const err::exception&) {
        return files::filepath();
    }
}

// The disk and convert threads run just below the host's audio thread, which tells its
// scheduling on each change (see layer_dispatcher). The lock is held only to set the pair.
platform::sys::spin_lock following_lock;
synchronization::thread* following[2] = {};

void follow_audio_thread(const platform::sys::audio_scheduling& audio) noexcept {
    const platform::sys::audio_scheduling below = platform::sys::scheduling_below(audio);
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(following_lock);
    // A refusal (no privileges) leaves them at normal priority, which is below it too.
    for (synchronization::thread* t : following)
        if (t != nullptr) (void)t->try_set_priority(below.policy, below.priority);
}

// A host may end its process without closing us (a crash elsewhere, a quick quit). The exit
// handlers then destroy statics the workers use (the block pools, the logbook), so the workers
// are stopped and joined first. Handlers run in reverse order of registration: registered once
// the state is built, this one runs before everything the state and its workers made goes.
void stop_workers_at_exit() noexcept {
    std::lock_guard<platform::sys::critical_region> hold(state_region());
    if (!state) return;
    for (synchronization::async_task* task : {&state->get_audio_task(), &state->get_convert_task()}) {
        try {
            task->stop_and_wait();
        } catch (...) {
            // A worker that cannot be woken sleeps on and touches nothing.
        }
    }
}

} // namespace

global_data& global_data::acquire() {
    std::lock_guard<platform::sys::critical_region> hold(state_region());
    if (!state) {
        state = new global_data();
        // Again for each new state: statics first made since the last one go before it too.
        std::atexit(stop_workers_at_exit);
    }
    holder_count.fetch_add(1, std::memory_order_acq_rel);
    return *state;
}

void global_data::release() noexcept {
    std::lock_guard<platform::sys::critical_region> hold(state_region());
    if (holder_count.load(std::memory_order_acquire) <= 0) return;
    if (holder_count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Freed inside the region: a new first instance waits until the old state is gone, so
    // two states never share the logbook and the files.
    delete state;
    state = nullptr;
}

int32_t global_data::get_holder_count() noexcept { return holder_count.load(std::memory_order_acquire); }

void global_data::offer_file_places() {
    // The file dialogs offer the folders the program keeps its files in.
    std::vector<platform::ui::file_place> places;
    const auto offer = [&](const char* name, const files::filepath& folder) {
        if (folder.is_valid() && folder.exists()) places.push_back({name, folder.get_path()});
    };
    offer("my Oberlune", user_folder_);
    for (const char* sub : {hd_access::layers_folder, hd_access::layer_sets_folder, hd_access::projects_folder})
        if (user_folder_.is_valid() && user_folder_.has_sub_folder(sub))
            offer((std::string("my ") + sub).c_str(), files::filepath(user_folder_, sub));
    offer("Oberlune content", content_base_);
    platform::ui::set_file_places(std::move(places));
}

global_data::global_data() {
    preferences_ = folder_or_empty(&platform::get_preferences_path, "preferences");
    settings_ = std::make_unique<quendel::settings::global_settings>(preferences_);
    settings_->read();
    step("global_data: settings read");

    init_logbook();

    // Built here, before any instance renders, so that no audio thread builds or waits for them.
    dsp::build_wave_tables();

    step("global_data: content base");
    content_base_ = platform::get_factory_content_path();
    user_folder_ = settings_->get_user_folder();

    step("global_data: installed libraries");
    std::vector<files::filepath> scan_folders;
    for (const files::filepath& root : {content_base_, user_folder_}) {
        files::filepath libraries = sub_folder(root, "libraries");
        if (libraries.is_valid()) scan_folders.push_back(libraries);
    }
    libraries_ = std::make_unique<quendel::settings::oberlune_libraries>(preferences_, std::move(scan_folders));
    libraries_->read();

    step("global_data: file access");
    // A guest of the user folder (the render tool) makes nothing in it.
    const bool read_only = platform::host_is_offline_render();
    file_access_ = std::make_unique<files::file_access>(content_base_, user_folder_, files::filepath(),
                                                        settings_->get_quick_link(0), settings_->get_quick_link(1),
                                                        settings_->get_quick_link(2), libraries_.get(), !read_only);
    hd_access_ = std::make_unique<hd_access>(*settings_);
    offer_file_places();
    // One folder whatever its letter case: a user's "Midi Programs" is found, not doubled by a
    // "midi programs" beside it (the file system tells them apart).
    std::string spelled;
    program_change_folder_ = files::find_folder_ignoring_case(
        read_only ? user_folder_ : file_access_->get_folder_for_url("com.files.home"), "layers/midi programs", spelled);
    if (!program_change_folder_.is_valid() && !read_only)
        program_change_folder_ = file_access_->get_folder_for_url("com.files.home/layers/midi programs");

    step("global_data: product configurations");
    products_ = std::make_unique<quendel::config::products_items>(*file_access_, libraries_.get());

    step("initialize graphics library");
    if (const graphics_library_maker make = installed_graphics_library_maker()) graphics_ = make(*file_access_);

    step("start convert task");
    convert_task_ = std::make_unique<synchronization::async_task>(task_capacity);
    convert_task_->run();
    step("start audio task");
    audio_task_ = std::make_unique<synchronization::async_task>(task_capacity);
    audio_task_->run();
    // The disk reads of streamed samples run here. Both threads start at normal priority and
    // follow the host's audio thread once it renders, just below it.
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(following_lock);
        following[0] = convert_task_.get();
        following[1] = audio_task_.get();
    }
    platform::sys::set_audio_scheduling_listener(&follow_audio_thread);

    step("initialize audio pools");
    quendel::filez::audio_pools_settings pool_settings;
    pool_settings.whole_in_memory = settings_->memory_32_bit_mode;
    pool_settings.page_frames = uint64_t(settings_->rf_hdd_blocksize);
    pool_settings.top_up_megabytes = uint64_t(settings_->minimum_mb_ram_to_use);
    // An offline render waits for what its notes need: a live host's reserves would only be
    // memory it never uses.
    if (platform::host_is_offline_render()) {
        pool_settings.top_up_megabytes = 0;
        pool_settings.streaming_idle_megabytes = offline_idle_megabytes;
    }
    pools_ = std::make_unique<quendel::filez::audio_pools>(*file_access_, pool_settings, statistics_, *audio_task_,
                                                           *convert_task_, libraries_.get());

    step("initialize vst plugins");
    vst_libraries_ = std::make_unique<vst::vst_library_pool>(this);
    vst_libraries_->load(*file_access_, preferences_.is_valid()
                                            ? vst::vst_library_pool::read_cache_file(preferences_)
                                            : std::string());
    save_vst_settings();
    step("vst plugins initialized");
}

global_data::~global_data() {
    delete_old_temp_files();
    // The plug-in list goes first: it may still talk to the pools' owner through callbacks.
    vst_libraries_.reset();
    graphics_.reset();
    pools_.reset();
    platform::sys::set_audio_scheduling_listener(nullptr);
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(following_lock);
        following[0] = following[1] = nullptr;
    }
    audio_task_.reset();
    convert_task_.reset();
    step("global_data: destructed");
}

void global_data::rebuild_products() {
    auto rebuilt = std::make_unique<quendel::config::products_items>(*file_access_, libraries_.get());
    {
        std::lock_guard<std::mutex> hold(products_lock_);
        products_.swap(rebuilt);
    }
    // The old configuration (and its fonts) goes outside the lock.
}

std::vector<dsp::sampler::layer_update_entry> global_data::get_layer_updates(const std::string& product_tag) const {
    std::vector<dsp::sampler::layer_update_entry> entries;
    std::lock_guard<std::mutex> hold(products_lock_);
    if (!products_) return entries;
    for (const auto& [version, update] : products_->get_layer_updates(product_tag))
        entries.push_back({dsp::sampler::version_record{version}, update.url, update.encrypted});
    return entries;
}

void global_data::init_logbook() {
    corvath::logbook_impl& log = corvath::logbook::instance();
    try {
        log.set_log_folder(platform::get_log_path());
        log.set_header(std::string(product_name) + " version " + product_version + "\r\n");
        if (settings_->debug_mode)
            log.set_thresholds(corvath::log_debug, 0, 0);
        else
            log.set_thresholds(corvath::log_error, 0, 0);
    } catch (const platform::home_folder_error& e) {
        if (e.is_first()) log_error(e.what());
    } catch (const err::exception& e) {
        log_error(e.what());
    }
    step("global_data: initializing logbook");
}

void global_data::delete_old_temp_files() noexcept {
    if (platform::host_is_offline_render()) return;
    try {
        const files::filepath temp = file_access_->get_folder_for_url("com.files.home/temp");
        if (!temp.is_valid()) return;
        tools::date_time limit = platform::get_current_date_time();
        limit.get_date().add_days(-temp_file_days);
        files::delete_old_files(temp, limit);
    } catch (...) {
        // Old temp files are only clutter: nothing to report at teardown.
    }
}

void global_data::save_vst_settings() noexcept {
    if (!preferences_.is_valid() || !vst_libraries_) return;
    try {
        vst_libraries_->save_cache(preferences_);
    } catch (const err::exception& e) {
        log_error(std::string("global_data: \"vst_settings.cfg\" not saved: ") + e.what());
    } catch (...) {
        log_error("global_data: \"vst_settings.cfg\" not saved");
    }
}

void global_data::item_added(vst::vst_library_pool&, vst::vst_library_pool_item&) {}
void global_data::item_probed(vst::vst_library_pool&, vst::vst_library_pool_item&) {}
void global_data::pool_changed(vst::vst_library_pool&) { save_vst_settings(); }

void global_data::load_begin(bool, const void*) {}

files::filepath global_data::choose_open_file(const std::string& file_name, const void* parent_window) {
    return settings_->choose_open_file(file_name, parent_window);
}

} // namespace oberlune
