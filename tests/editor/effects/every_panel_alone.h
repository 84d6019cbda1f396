#pragma once
// Every effect panel of a new insert alone in an effect list, on a stereo and on a 5.1 chain at
// 48 kHz, drawn and its module read, with the convolution reverbs' test content at hand: what
// the tests that look at each panel in turn share.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect_view_fixture.h"
#include "every_effect_panel.h"
#include "pleatra_panels_support.h"

namespace effect_test {

// visit(fixture, view) for each panel on each chain, under a trace naming both; returns how many
// panels were visited (a panel that cannot be made fails the test and is passed over).
template <class Visit>
std::size_t for_each_panel_alone(Visit&& visit) {
    pleatra_test::pleatra_content content;
    pleatra_test::services_scope services(content);
    dsp::sampler::fx_load_context context;
    context.engine = &content.pools;
    std::size_t visited = 0;
    for (const dsp::sampler::audio_channel_info layout :
         {dsp::sampler::audio_channel_info(1), dsp::sampler::audio_channel_info::from_channel_count(6)}) {
        for (const int32_t type : panel_types()) {
            SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(layout.get_channel_count()) + " ch.");
            std::unique_ptr<dsp::sampler::dsp_fx_module> made = new_panel_module(type, context);
            if (!made) {
                ADD_FAILURE() << "no module of type " << type;
                continue;
            }
            effect_list_fixture f;
            f.chain.set_sample_rate(48000.0f);
            f.chain.set_channel_info(layout);
            f.add(std::move(made));
            f.show();
            f.settle();
            module_fx_edit_view* view = f.view(0);
            if (!view) {
                ADD_FAILURE() << "no panel of type " << type;
                continue;
            }
            visit(f, *view);
            ++visited;
        }
    }
    return visited;
}

} // namespace effect_test
