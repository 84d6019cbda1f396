#include "engine/program_change_queue.h"

#include <utility>

#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_task.h"
#include "engine/layer_audio.h"
#include "engine/sampler_engine.h"

namespace dsp::sampler {

namespace {

// Marks its job done when it goes, whether it ran or was dropped with the task.
class layer_program_change_load_job : public synchronization::async_job {
public:
    layer_program_change_load_job(program_change_job& job, program_change_loader* loader) noexcept
        : job_(job), loader_(loader) {}
    ~layer_program_change_load_job() override { job_.mark_done(); }

    void execute() override { job_.load(loader_); }

private:
    program_change_job& job_;
    program_change_loader* loader_;
};

} // namespace

// ---- job -------------------------------------------------------------------------------------

program_change_job::program_change_job(sampler_engine& engine, int32_t layer_id, int32_t bank,
                                       int32_t program) noexcept
    : engine_(engine), layer_id_(layer_id), bank_(bank), program_(program) {}

program_change_job::~program_change_job() = default;

void program_change_job::load(program_change_loader* loader) noexcept {
    if (is_cancelled() || loader == nullptr) return;
    if (program_ < 0 || program_ >= program_count) return;
    int32_t port = 0;
    int32_t channel = 0;
    bool selected = false;
    {
        // The layer may be replaced at any time: read it under the section that guards the tree.
        ranked_hold<ranked_section> hold(engine_.get_critical_section());
        const layer_audio* old = engine_.get_layer(layer_id_);
        if (old == nullptr || old->ignores_program_changes()) return;
        port = old->get_midi_input_port();
        channel = old->get_midi_input_channel();
        selected = old->is_selected();
    }
    const int32_t bank = bank_ > highest_bank ? 0 : bank_;
    std::unique_ptr<layer_audio> loaded;
    try {
        loaded = loader->load_program(bank, program_);
    } catch (...) {
        return;
    }
    if (!loaded) return;
    loaded->set_midi_input(port, channel);
    loaded->clear_flags(layer_audio::flag_selected | layer_audio::flag_ignore_program_changes);
    loaded->set_selected(selected);
    loaded->set_modified(false);
    set_layer(std::move(loaded));
}

std::unique_ptr<layer_audio> program_change_job::release_layer() noexcept { return std::move(layer_); }

void program_change_job::set_layer(std::unique_ptr<layer_audio>&& layer) noexcept { layer_ = std::move(layer); }

// ---- queue -----------------------------------------------------------------------------------

program_change_queue::program_change_queue(sampler_engine& engine, synchronization::async_task_ex& job_task,
                                           program_change_loader* loader) noexcept
    : engine_(engine), job_task_(job_task), loader_(loader) {}

program_change_queue::~program_change_queue() = default;

void program_change_queue::queue(int32_t layer_id, int32_t bank, int32_t program) {
    for (program_change_job& job : jobs_)
        if (job.get_layer_id() == layer_id) job.cancel();
    auto position = jobs_.push_back(std::make_unique<program_change_job>(engine_, layer_id, bank, program));
    // Should the task refuse the load, the refused load job is dropped, marks the job done
    // and has_finished removes it: no job waits in the list for good.
    job_task_.add_job(
        memory::intrusive_ptr<synchronization::async_job>(new layer_program_change_load_job(*position, loader_)));
}

bool program_change_queue::has_finished() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (!it->is_done()) {
            ++it;
        } else if (it->get_layer() != nullptr) {
            return true;
        } else {
            it = jobs_.erase(it);
        }
    }
    return false;
}

void program_change_queue::install_finished() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (!it->is_done()) {
            ++it;
            continue;
        }
        if (std::unique_ptr<layer_audio> layer = it->release_layer()) {
            try {
                engine_.insert_layer(it->get_layer_id(), std::move(layer));
            } catch (...) {
                // The layer stays out; the old one plays on.
            }
        }
        it = jobs_.erase(it);
    }
}

} // namespace dsp::sampler
