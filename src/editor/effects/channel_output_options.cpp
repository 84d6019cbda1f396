#include "editor/effects/channel_output_options.h"

#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "plugin/global_settings.h"

namespace VST::quendel {

using dsp::sampler::audio_channel_info;
using platform::option_menu::node;

namespace {

audio_channel_info channel_none() {
    audio_channel_info none;
    none.set_none();
    return none;
}

bool channel_layout_in_table(int32_t id) {
    return id >= 0 && id < audio_channel_info::layout_count;
}

} // namespace

channel_output_options::channel_output_options(sampler_engine* engine_ptr,
                                               VST::Controls::CVSTControlListener* to, int32_t, int32_t,
                                               void* owner, bool no_mono_stereo, int32_t filter,
                                               bool mono_stereo_only)
    : menu_ex<audio_channel_info>(owner), engine(engine_ptr), listener(to), no_mono_stereo_(no_mono_stereo),
      filter_(filter), mono_stereo_only_(mono_stereo_only) {
    defer_items();
}

void channel_output_options::make_items() { build_items(); }

void channel_output_options::add_layout_item(node* at, int32_t layout) {
    add_item(at, audio_channel_info::long_name(layout), audio_channel_info::short_name(layout),
             audio_channel_info(layout));
}

void channel_output_options::add_separator_item(node* at) {
    add_item(at, separator_text, channel_none(), platform::option_menu::separator);
}

// The groups in the order a person reads them: each layout family by channel count, nine
// groups for the whole list, or the flat list of one count.
void channel_output_options::build_items() {
    const int32_t f = filter_;
    node* at = nullptr;
    if (f == -1 && !no_mono_stereo_) {
        add_item(nullptr, "mono", audio_channel_info(0));
        add_item(nullptr, "stereo", audio_channel_info(1));
        if (!mono_stereo_only_) {
            add_separator_item(nullptr);
            at = add_item(nullptr, "surround", channel_none(), platform::option_menu::submenu);
        }
    }
    if (mono_stereo_only_) return;
    auto offered = [f](int32_t channels) { return f == -1 || f == channels; };
    auto add = [&](std::initializer_list<int32_t> layouts) {
        for (int32_t id : layouts)
            add_layout_item(at, id);
    };
    // Each only when its own channel count is offered.
    auto add_each = [&](std::initializer_list<int32_t> layouts) {
        for (int32_t id : layouts)
            if (offered(audio_channel_info::channels_of_layout(id))) add_layout_item(at, id);
    };
    auto separator = [&] { add_separator_item(at); };

    if (f == -1) {
        add({2});
        separator();
        add({61});
    }
    if (offered(3)) add({3});
    if (f == -1) add({62, 63, 64, 65});
    if (offered(3)) separator();
    add_each({4, 5, 6, 7, 8});
    if (offered(4)) {
        add({9, 66});
        separator();
    }
    add_each({10, 11, 12});
    if (offered(5)) {
        add({13, 67});
        separator();
    }
    if (f == 4) separator();
    if (offered(4)) add({14});
    if (offered(5)) {
        add({15, 68});
        separator();
    }
    add_each({16, 17, 18, 19, 20});
    if (offered(6)) {
        add({21});
        separator();
    }
    add_each({22, 23, 70, 72, 69, 71});
    if (offered(7)) separator();
    add_each({24, 25, 26, 27, 73, 75, 74});
    if (offered(8)) {
        add({76});
        separator();
    }
    add_each({77, 79, 78, 80});
}

std::string channel_output_options::get_text() {
    const int32_t id = get_channel_info().get_layout_id();
    // A stored id past the table names nothing it could show.
    return channel_layout_in_table(id) ? audio_channel_info::short_name(id) : no_layout_text;
}

void channel_output_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    const int32_t id = get_channel_info().get_layout_id();
    // Without a layout nothing is checked, not even the "surround" title that carries none.
    if (!channel_layout_in_table(id)) return;
    set_checked_path(platform::option_menu::find_item_if<audio_channel_info>(
                         *this, [id](const audio_channel_info& c) { return c.get_layout_id() == id; }),
                     true);
}

void channel_output_options::item_selected(platform::option_menu::native_view*, node* item) {
    const audio_channel_info* chosen = data_of(item);
    if (!chosen || (item->get()->flags & (platform::option_menu::separator | platform::option_menu::submenu)))
        return;
    if (!channel_layout_in_table(chosen->get_layout_id())) return;
    write(*chosen);
}

void channel_output_options::send(int32_t event) {
    if (listener) listener->message(event, nullptr);
}

// ---- the targets -----------------------------------------------------------------------------

audio_channel_info layer_output_channels_options::get_channel_info() {
    if (!engine) return channel_none();
    return in_engine_section(*engine, [&] {
        const dsp::sampler::layer_audio* layer = engine->get_project().get_selected_layer();
        return layer ? layer->get_output_configuration() : channel_none();
    });
}

void layer_output_channels_options::write(const audio_channel_info& configuration) {
    if (!engine) return;
    in_engine_section(*engine,
                      [&] { return engine->get_project().set_selected_layer_channel_info(configuration); });
    send(changed_event);
}

audio_channel_info import_type_channels_options::get_channel_info() {
    if (!settings_ || channels_ < 3 || channels_ > 9) return channel_none();
    const int32_t id = settings_->get_import_layout(channels_);
    return id < 0 ? channel_none() : audio_channel_info(id);
}

void import_type_channels_options::write(const audio_channel_info& configuration) {
    if (settings_) settings_->set_import_layout(channels_, configuration.get_layout_id());
}

audio_channel_info surround_out_type_channels_options::get_channel_info() {
    if (!engine || output_ < 1 || output_ > 3) return channel_none();
    return in_engine_section(*engine, [&] {
        return audio_channel_info(engine->get_project().get_mixer().get_surround_layout(output_ - 1));
    });
}

void surround_out_type_channels_options::write(const audio_channel_info& configuration) {
    if (engine && output_ >= 1 && output_ <= 3)
        in_engine_section(*engine, [&] {
            engine->get_project().get_mixer().set_surround_layout(output_ - 1, configuration);
        });
    send(changed_event);
}

audio_channel_info pleatra_le_channels_options::get_channel_info() {
    return module_ ? module_->get_impulse_channel_info() : channel_none();
}

void pleatra_le_channels_options::write(const audio_channel_info& configuration) {
    if (module_) module_->set_impulse_channel_info(configuration);
    send(changed_event);
}

audio_channel_info pleatra_pro_channels_options::get_channel_info() {
    return module_ ? module_->get_impulse_channel_info() : channel_none();
}

void pleatra_pro_channels_options::write(const audio_channel_info& configuration) {
    if (module_) module_->set_impulse_channel_info(configuration);
    send(changed_event);
}

} // namespace VST::quendel
