#pragma once
// The state every plug-in instance of the process shares: settings, logbook set-up, the
// installed libraries, file access, the worker tasks, the audio pools and the VST plug-in
// list. The first instance builds it, the last one frees it; instances created and destroyed
// on several threads at once go through one critical region, so it is built and freed once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/files/file_access.h"
#include "base/files/filepath.h"
#include "base/product_version.h"
#include "base/sync/async_task.h"
#include "engine/project/layer_update_source.h"
#include "plugin/global_settings.h"
#include "plugin/graphics_library_maker.h"
#include "plugin/hd_access.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/products_items.h"
#include "vsthost/vst_library_pool.h"

namespace oberlune {

inline constexpr const char* product_name = "Holvo Oberlune";
inline constexpr const char* product_version = version_text;

class global_data : public vst::vst_library_pool_call_back,
                    public quendel::filez::audio_load_host,
                    public dsp::sampler::layer_update_source {
public:
    static constexpr std::size_t task_capacity = 65536;
    // Files of the user's temp folder older than this many days go at teardown.
    static constexpr int32_t temp_file_days = 1;

    // The process-wide state with one more holder; built by the first. Throws what the
    // construction throws (nothing is left built then).
    static global_data& acquire();
    // One holder less; the last frees the state.
    static void release() noexcept;
    static int32_t get_holder_count() noexcept;

    // Holds the state for its own lifetime.
    class holder {
    public:
        holder() : data_(&acquire()) {}
        ~holder() { release(); }
        holder(const holder&) = delete;
        holder& operator=(const holder&) = delete;
        global_data& operator*() const noexcept { return *data_; }
        global_data* operator->() const noexcept { return data_; }

    private:
        global_data* data_;
    };

    quendel::settings::global_settings& get_settings() noexcept { return *settings_; }
    quendel::settings::oberlune_libraries& get_libraries() noexcept { return *libraries_; }
    files::file_access& get_file_access() noexcept { return *file_access_; }
    quendel::filez::audio_pools& get_audio_pools() noexcept { return *pools_; }
    quendel::filez::streaming_statistics& get_stream_statistics() noexcept { return statistics_; }
    vst::vst_library_pool& get_vst_libraries() noexcept { return *vst_libraries_; }
    hd_access& get_hd_access() noexcept { return *hd_access_; }
    // What the content's configuration files say about its products; the editor reads the
    // folders again after library changes.
    quendel::config::products_items& get_products() noexcept { return *products_; }
    // The configuration read anew from the base content and every installed library, built
    // aside and swapped in while the loaders' lookups wait (GUI thread: readers of
    // get_products() there never hold it across this call).
    void rebuild_products();
    // The graphics library the installed maker made; null when the process has no editor.
    graphics_library_holder* get_graphics_library() noexcept { return graphics_.get(); }
    synchronization::async_task& get_audio_task() noexcept { return *audio_task_; }
    synchronization::async_task& get_convert_task() noexcept { return *convert_task_; }
    const files::filepath& get_content_base() const noexcept { return content_base_; }
    const files::filepath& get_user_folder() const noexcept { return user_folder_; }
    // "com.files.home/layers/midi programs".
    const files::filepath& get_program_change_folder() const noexcept { return program_change_folder_; }

    // Layers scale their remembered sizes by this.
    float remember_size_factor = 1.0f;

    // The VST plug-in list to "vst_settings.cfg"; errors are logged and swallowed.
    void save_vst_settings() noexcept;

    void item_added(vst::vst_library_pool& pool, vst::vst_library_pool_item& item) override;
    void item_probed(vst::vst_library_pool& pool, vst::vst_library_pool_item& item) override;
    void pool_changed(vst::vst_library_pool& pool) override;

    void load_begin(bool show_dialogs, const void* parent_window) override;
    files::filepath choose_open_file(const std::string& file_name, const void* parent_window) override;

    // The "layer_update" entries of a product's configuration, for the layer sets.
    std::vector<dsp::sampler::layer_update_entry> get_layer_updates(const std::string& product_tag) const override;
    const files::file_access* get_update_files() const override { return file_access_.get(); }

private:
    global_data();
    ~global_data() override;

    void init_logbook();
    // Tells the file dialogs which of the program's folders to offer.
    void offer_file_places();
    void delete_old_temp_files() noexcept;

    files::filepath preferences_;
    std::unique_ptr<quendel::settings::global_settings> settings_;
    files::filepath content_base_;
    files::filepath user_folder_;
    std::unique_ptr<quendel::settings::oberlune_libraries> libraries_;
    std::unique_ptr<files::file_access> file_access_;
    std::unique_ptr<hd_access> hd_access_;
    std::unique_ptr<quendel::config::products_items> products_;
    // Guards products_ against the swap while a loader reads its layer updates.
    mutable std::mutex products_lock_;
    std::unique_ptr<graphics_library_holder> graphics_;
    std::unique_ptr<synchronization::async_task> convert_task_;
    std::unique_ptr<synchronization::async_task> audio_task_;
    quendel::filez::streaming_statistics statistics_;
    std::unique_ptr<quendel::filez::audio_pools> pools_;
    std::unique_ptr<vst::vst_library_pool> vst_libraries_;
    files::filepath program_change_folder_;
};

} // namespace oberlune
