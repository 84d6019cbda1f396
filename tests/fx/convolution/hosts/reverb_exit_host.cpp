// A program that uses a layer's convolution reverb as a block does, lets the request service
// prepare on its shared worker, and exits: the process-wide objects go with the exit handlers,
// in the reverse order of their first use. The arguments name the objects made first, in that
// order, before the reverb makes the rest:
//   reverb_exit_host [service] [heap] [context] [log] ... [keep]
// service: the request service; heap: the heap the buffers free into; context: the synthesis
// context of the pitch-and-time kit; log: the logbook. With "keep" the reverb is left to the
// exit, as a host that never closes its plug-in leaves it.
// Exit status: 0 when main returned; 2 for a step that failed (said on stderr).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "audio/pitchtime/synthesis_instances.h"
#include "base/log/logbook.h"
#include "base/memory/dynamic_memory.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/pleatra_request_service.h"
#include "fx/convolution/pleatra_test_support.h"
#include "audio/cache/audio_sample_source.h"

namespace {

// The impulse, and the reverb when it is kept: held until the process ends, the impulse last.
std::unique_ptr<pleatra_test::generated_impulse> g_impulse;
std::unique_ptr<dsp::sampler::pleatra_pro_dsp_fx_module> g_kept;

int fail(const char* step) {
    std::fprintf(stderr, "reverb_exit_host: %s\n", step);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string what = argv[i];
        if (what == "service") (void)dsp::sampler::pleatra_request_service::instance();
        else if (what == "heap") (void)memory::heap_memory::instance();
        else if (what == "context") (void)elastique::synthesis_context::process_wide();
        else if (what == "log") (void)corvath::logbook::instance();
        else if (what == "keep") keep = true;
        else return fail(("no such object: " + what).c_str());
    }
    g_impulse = std::make_unique<pleatra_test::generated_impulse>(pleatra_test::decaying(2, 3000, 44100.0f));
    std::unique_ptr<dsp::sampler::pleatra_pro_dsp_fx_module> reverb =
        dsp::sampler::pleatra_pro_dsp_fx_module::create_for_layer(nullptr, nullptr);
    reverb->set_sample_rate(44100.0f);
    reverb->set_impulse(g_impulse->hold(), "generated");
    if (!reverb->is_ready()) return fail("the first impulse was not prepared");

    // Automation on the audio thread asks for a preparation, which the service's thread starts
    // on its shared worker; the next block takes the new state and lets go of the old one.
    const uint64_t delivered = reverb->get_handover().delivered();
    {
        const audio::audio_thread_scope audio_thread;
        reverb->set_parameter(1, 0.8f);
    }
    if (!testing_support::wait_until([&] { return reverb->get_handover().delivered() != delivered; }))
        return fail("the service prepared nothing");
    pleatra_test::block io(2, 256);
    dsp::sampler::render_buffers scratch(256);
    {
        const audio::audio_thread_scope audio_thread;
        for (int n = 0; n < 4; ++n) reverb->process_replacing(io.get(), 256, scratch);
    }
    if (keep) g_kept = std::move(reverb);
    return 0;
}
