#pragma once
// The MIDI-file menus of the arpeggiator and the arranger ("import midi file", "remove midi
// file", the arranger's "auto import midi file(s)", "copy", "paste", "bypass midi file"), the
// controls that show the file's name and pop them up, and the drop of files onto their views.
//
// Copy and paste go through a clipboard file in "com.files.home/temp" whose path the
// pasteboard carries, so that another view of the same kind, also of another plug-in
// instance, can paste it: the arpeggiator's holds one region chunk ("terc"), the arranger's
// one zone chunk ("zone"). An editor keeps one clipboard file of its own: the one before goes
// once the pasteboard names another.
//
// Files are read only when they are regular files and only up to a bound, so a FIFO or a
// device never holds the GUI thread. MIDI data is replaced after the engine has reset every
// layer, under the module's own lock. An action's error ends it silently (one log line names
// the action and the file); the view hears 0x1003D after every action. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/chunks/chunk.h"
#include "base/files/filepath.h"
#include "controls/option_menu.h"
#include "controls/option_menu_control.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace platform::gui {
class CDragContainer;
}

namespace dsp::sampler {
class arpeggiator_dsp_module;
class arranger_dsp_module;
}

namespace midi {
class midi_region;
}

namespace VST::quendel {

class automation_options_ex;

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;

// The bounds of what the menus read: a Standard MIDI File, and a clipboard file (the largest
// region or zone chunk the modules write stays well below it).
inline constexpr uint64_t midi_import_file_limit = uint64_t(8) << 20;
inline constexpr uint64_t midi_clipboard_file_limit = uint64_t(64) << 20;

// The bytes of a regular file of at most `limit` bytes; err::runtime_error naming the file for
// anything else (a folder, a FIFO, a device, a larger or unreadable file).
std::string read_bounded_file(const files::filepath& path, uint64_t limit);
// The control's text for a file name: no folder, no last extension ("a/b.c.mid" -> "b.c").
std::string midi_import_display_name(const std::string& name);
// A Standard MIDI File's bytes into a new region at 960 ticks per quarter note.
void import_midi_bytes(const std::string& bytes, midi::midi_region& region);

class midi_import_menu : public platform::option_menu::menu_ex<int> {
public:
    enum action : int32_t {
        action_import = 0,
        action_remove = 1,
        action_bypass = 2,
        action_copy = 3,
        action_paste = 4,
        action_auto_import = 5,
    };
    static constexpr int32_t message_changed = 0x1003D;

    // The rack's automation menu is kept, not used.
    midi_import_menu(void* owner, sampler_engine* engine, automation_options_ex* automation_menu,
                     VST::Controls::CVSTControlListener* listener, bool arranger);

    std::string get_text() override;
    // Bypass enabled only with a file and checked while bypassed; paste only while the
    // pasteboard names a clipboard file of this kind (its first four bytes).
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // The action of an item value, as item_selected runs it.
    void run(int32_t value, platform::option_menu::native_view* view);

    virtual bool has_file() const = 0;
    virtual bool is_bypassed() const = 0;
    virtual std::string file_name() const = 0;
    // The chunk tag of this kind's clipboard file, as its first four bytes read.
    virtual uint32_t clipboard_tag() const = 0;
    // Whether the pasteboard's first file is a clipboard file of this kind (head only).
    bool paste_possible() const;

    sampler_engine* engine;
    automation_options_ex* automation_menu;
    VST::Controls::CVSTControlListener* listener;

protected:
    virtual void import_file(platform::option_menu::native_view* view) = 0;
    virtual void auto_import_files(platform::option_menu::native_view*) {}
    virtual void remove_file() = 0;
    virtual void toggle_bypass() = 0;
    // The clipboard file's bytes; empty to put nothing on the pasteboard.
    virtual void copy_file() = 0;
    virtual void paste_bytes(const std::string& bytes) = 0;
    void reset_layers();
    // The bytes into a new clipboard file put on the pasteboard (also for no bytes when
    // `even_empty`); the editor's clipboard file before goes.
    void put_on_pasteboard(const std::string& bytes, bool even_empty);
    // The file the pasteboard names when it is a clipboard file of this kind, else the empty path.
    files::filepath pasteboard_clipboard_file() const;
    files::filepath chosen_file(platform::option_menu::native_view* view);
    // What the failure log names.
    std::string last_file;
};

class arpeggiator_import_option_menu : public midi_import_menu {
public:
    arpeggiator_import_option_menu(void* owner, dsp::sampler::arpeggiator_dsp_module* module, automation_options_ex* automation_menu,
                                   sampler_engine* engine, VST::Controls::CVSTControlListener* listener);

    bool has_file() const override;
    bool is_bypassed() const override;
    std::string file_name() const override;
    uint32_t clipboard_tag() const override { return chunks::make_tag("terc"); }

    // The region in the module as the file in use, under the module's lock: bit 1 set, its
    // duplicate events gone, the name stored; the module marked changed.
    static void assign_midi_file(dsp::sampler::arpeggiator_dsp_module& module, const midi::midi_region& region,
                                 const std::string& name);

    dsp::sampler::arpeggiator_dsp_module* module;

protected:
    void import_file(platform::option_menu::native_view* view) override;
    void remove_file() override;
    void toggle_bypass() override;
    void copy_file() override;
    void paste_bytes(const std::string& bytes) override;
};

class arranger_import_option_menu : public midi_import_menu {
public:
    arranger_import_option_menu(void* owner, dsp::sampler::arranger_dsp_module* module, automation_options_ex* automation_menu,
                                sampler_engine* engine, VST::Controls::CVSTControlListener* listener);

    bool has_file() const override;
    bool is_bypassed() const override;
    std::string file_name() const override;
    uint32_t clipboard_tag() const override { return chunks::make_tag("zone"); }

    dsp::sampler::arranger_dsp_module* module;

protected:
    void import_file(platform::option_menu::native_view* view) override;
    void auto_import_files(platform::option_menu::native_view* view) override;
    void remove_file() override;
    void toggle_bypass() override;
    void copy_file() override;
    void paste_bytes(const std::string& bytes) override;
};

// The control that shows the module's file name and pops the menu up; its text takes the
// bypass colour while the file is bypassed.
class midi_import_control : public VST::Controls::vst_option_menu {
public:
    template <class... Rest>
    midi_import_control(midi_import_menu* import_menu, const CColor& normal, const CColor& bypassed,
                        const CRect& size, VST::Controls::CControlListener* listener, int32_t tag,
                        CBitmap* background, CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style,
                        const CColor& back_colour, const CColor& pressed_back_colour, const std::string& font_name,
                        const CColor& text_colour, const CPoint& text_offset, int32_t font_size, int32_t text_align,
                        Rest&&... rest)
        : vst_option_menu(size, listener, tag, background, pressed_bitmap, back_offset, style, back_colour,
                          pressed_back_colour, font_name, text_colour, text_offset, font_size, text_align,
                          import_menu, std::forward<Rest>(rest)...),
          import(import_menu),
          normal_colour(normal),
          bypass_colour(bypassed) {}

    void draw(CDrawContext* context) override;

    midi_import_menu* import;
    CColor normal_colour;
    CColor bypass_colour;
};

class arpeggiato_midi_import : public midi_import_control {
public:
    using midi_import_control::midi_import_control;
};

class arranger_midi_import : public midi_import_control {
public:
    using midi_import_control::midi_import_control;
};

// The drop onto an arpeggiator or arranger view: the first file item that is a Standard MIDI
// File is read and handed to `take` with its bytes and name. A path that names nothing stops
// the walk (true, nothing taken); an item that fails is logged and passed over. False when no
// item was taken.
bool drop_midi_file(platform::gui::CDragContainer* drag,
                    const std::function<void(const std::string& bytes, const std::string& name)>& take);

} // namespace VST::quendel
