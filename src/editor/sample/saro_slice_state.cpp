#include "editor/sample/saro_slice_state.h"

#include <cstdio>

#include "base/memory/data.h"
#include "base/notifications/notification_center.h"
#include "base/xml/tiny_xml.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance.h"

namespace VST::quendel::saro_slice {

namespace {

dsp::sampler::lua_performance* slice_script(dsp::sampler::layer_audio* layer) {
    return layer ? layer->get_script() : nullptr;
}

std::string slice_indexed(const char* table, int32_t slot) {
    char text[64];
    std::snprintf(text, sizeof text, "dsp_state.%s[%d] = ", table, int(slot + 1));
    return text;
}

} // namespace

std::string lua_literal(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            // Three digits always, so a digit after it is never read as part of it.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", unsigned(b));
            out += escape;
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

std::string name_statement(int32_t slot, std::string_view name) { return slice_indexed("slices", slot) + lua_literal(name); }

std::string flag_statement(const char* key, int32_t slot, bool on) {
    return slice_indexed(key, slot) + (on ? "true" : "false");
}

std::string play_mode_statement(int32_t slot, int32_t mode) {
    return flag_statement("loop", slot, mode == 1) + "\r\n" + flag_statement("one_shot", slot, mode == 2);
}

std::string state_path(const char* key, int32_t slot) {
    char text[64];
    std::snprintf(text, sizeof text, "dsp_state/%s/%d", key, int(slot + 1));
    return text;
}

slot_names read_slot_names(dsp::sampler::layer_audio* layer) {
    slot_names names;
    if (dsp::sampler::lua_performance* script = slice_script(layer))
        for (int32_t i = 0; i < slot_count; ++i) names[std::size_t(i)] = script->get_text(state_path("slices", i));
    return names;
}

int32_t slot_mask(const slot_names& names) {
    int32_t mask = 0;
    for (int32_t i = 0; i < slot_count; ++i)
        if (!names[std::size_t(i)].empty()) mask |= 1 << i;
    return mask;
}

int32_t slot_of(const slot_names& names, const std::string& name) {
    if (name.empty()) return -1;
    for (int32_t i = 0; i < slot_count; ++i)
        if (names[std::size_t(i)] == name) return i;
    return -1;
}

bool read_flag(dsp::sampler::layer_audio* layer, const char* key, int32_t slot) {
    dsp::sampler::lua_performance* script = slice_script(layer);
    return script && slot >= 0 && slot < slot_count && script->get_flag(state_path(key, slot));
}

bool run_statement(dsp::sampler::layer_audio* layer, const std::string& statement) {
    dsp::sampler::lua_performance* script = slice_script(layer);
    if (!script) return false;
    script->get_engine().do_string(statement);
    return true;
}

std::string payload_text(const std::string& name) {
    xml::tiny_xml_document document("root");
    xml::mutable_tiny_xml_node at(document.root_element());
    at.add_child("drag_n_drop");
    at.add_child("type");
    at.set_text("saro slice");
    at.close();
    at.add_child("data");
    at.add_child("name");
    at.set_text(name);
    const memory::data_ptr printed = xml::print_document_to_data(document, "\t");
    return printed ? std::string(reinterpret_cast<const char*>(printed->get_data()), std::size_t(printed->get_size()))
                   : std::string();
}

std::optional<std::string> read_payload(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > max_payload_bytes) return std::nullopt;
    const memory::data_ptr copy(new memory::heap_data(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                                      bytes.size()));
    const xml::tiny_xml_document document(copy);
    const pugi::xml_node drag = document.root_element().child("drag_n_drop");
    if (!drag) return std::nullopt;
    return xml::get_node_text(drag.child("data").child("name"), "");
}

void post_changed(dsp::sampler::layer_audio* layer, int32_t slot, int32_t mask) {
    corvath::post_notification(corvath::notification_center::instance(), changed_notification, nullptr, layer, slot,
                               mask);
}

void post_pad_pressed(dsp::sampler::layer_audio* layer, int32_t slot) {
    corvath::post_notification(corvath::notification_center::instance(), pad_pressed_notification, nullptr, layer,
                               slot);
}

} // namespace VST::quendel::saro_slice
