// A desktop portal of the tests' own on a private session bus: it owns
// org.freedesktop.portal.Desktop, has a file chooser of the version given, writes what each
// request asked into a log, and answers as the test tells it:
//   fake_portal MODE LOG [URI...]
// MODE: answer (Response 0 with the URIs), cancel (Response 1), hang (no Response; a Close of
// the request is logged), die (the process ends after the method's reply), no-chooser (the
// version property is missing), version-N (answers as "answer" with version N), spoofed
// (another client of the bus first sends a Response 0 with the first URI on the request's
// path, then the portal answers with the others).
// It prints "ready" on stdout once it owns the name, and ends when the bus goes.
#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_mode;
FILE* g_log = nullptr;
std::vector<std::string> g_uris;
unsigned g_version = 4;
std::string g_request;

void log_line(const std::string& text) {
    std::fprintf(g_log, "%s\n", text.c_str());
    std::fflush(g_log);
}

// Bytes shown so that the test can compare them: printable ASCII as it is, the rest as \xNN.
std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

void strings_in(DBusMessageIter it, std::string& out) {
    for (; dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_INVALID; dbus_message_iter_next(&it)) {
        const int t = dbus_message_iter_get_arg_type(&it);
        if (t == DBUS_TYPE_STRING) {
            const char* s = nullptr;
            dbus_message_iter_get_basic(&it, &s);
            out += ' ';
            out += shown(s);
        } else if (t == DBUS_TYPE_ARRAY || t == DBUS_TYPE_STRUCT || t == DBUS_TYPE_VARIANT || t == DBUS_TYPE_DICT_ENTRY) {
            DBusMessageIter sub;
            dbus_message_iter_recurse(&it, &sub);
            strings_in(sub, out);
        }
    }
}

// One option's value, written as the test reads it.
std::string value_text(DBusMessageIter* variant) {
    const int type = dbus_message_iter_get_arg_type(variant);
    if (type == DBUS_TYPE_STRING) {
        const char* s = nullptr;
        dbus_message_iter_get_basic(variant, &s);
        return shown(s);
    }
    if (type == DBUS_TYPE_BOOLEAN) {
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(variant, &b);
        return b ? "true" : "false";
    }
    if (type == DBUS_TYPE_ARRAY && dbus_message_iter_get_element_type(variant) == DBUS_TYPE_BYTE) {
        DBusMessageIter bytes;
        dbus_message_iter_recurse(variant, &bytes);
        const char* data = nullptr;
        int count = 0;
        dbus_message_iter_get_fixed_array(&bytes, &data, &count);
        return shown(std::string(data, std::size_t(count)));
    }
    // Filters and the rest: their signature, then each string inside, in order.
    char* signature = dbus_message_iter_get_signature(variant);
    std::string out = signature;
    dbus_free(signature);
    strings_in(*variant, out);
    return out;
}

void send_response(DBusConnection* connection, const std::string& path, dbus_uint32_t code,
                   const std::vector<std::string>& uris) {
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, dict, entry, variant, list;
    dbus_message_iter_init_append(signal, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (code == 0) {
        const char* key = "uris";
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
        for (const std::string& uri : uris) {
            const char* text = uri.c_str();
            dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
        }
        dbus_message_iter_close_container(&variant, &list);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&args, &dict);
    dbus_connection_send(connection, signal, nullptr);
    dbus_message_unref(signal);
    dbus_connection_flush(connection);
}

DBusHandlerResult handle(DBusConnection* connection, DBusMessage* message, void*) {
    const char* member = dbus_message_get_member(message);
    const char* interface = dbus_message_get_interface(message);
    const std::string path = dbus_message_get_path(message) ? dbus_message_get_path(message) : "";
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (interface && std::strcmp(interface, "org.freedesktop.DBus.Properties") == 0 && std::strcmp(member, "Get") == 0) {
        if (g_mode == "no-chooser") {
            DBusMessage* error = dbus_message_new_error(message, "org.freedesktop.DBus.Error.UnknownInterface", "none");
            dbus_connection_send(connection, error, nullptr);
            dbus_message_unref(error);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        DBusMessage* reply = dbus_message_new_method_return(message);
        DBusMessageIter args, variant;
        dbus_message_iter_init_append(reply, &args);
        dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "u", &variant);
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &g_version);
        dbus_message_iter_close_container(&args, &variant);
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (interface && std::strcmp(interface, "org.freedesktop.portal.Request") == 0 && std::strcmp(member, "Close") == 0) {
        log_line("closed " + path);
        if (!dbus_message_get_no_reply(message)) {
            DBusMessage* reply = dbus_message_new_method_return(message);
            dbus_connection_send(connection, reply, nullptr);
            dbus_message_unref(reply);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (!interface || std::strcmp(interface, "org.freedesktop.portal.FileChooser") != 0)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // OpenFile or SaveFile (s parent_window, s title, a{sv} options).
    log_line(std::string("method ") + member);
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    const char* parent = nullptr;
    const char* title = nullptr;
    dbus_message_iter_get_basic(&args, &parent);
    dbus_message_iter_next(&args);
    dbus_message_iter_get_basic(&args, &title);
    dbus_message_iter_next(&args);
    log_line(std::string("parent_window ") + parent);
    log_line("title " + shown(title));
    std::string token;
    DBusMessageIter dict;
    dbus_message_iter_recurse(&args, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &variant);
        const std::string value = value_text(&variant);
        if (std::strcmp(key, "handle_token") == 0) token = value;
        log_line(std::string("option ") + key + " " + value);
    }
    std::string sender = dbus_message_get_sender(message) + 1;
    for (char& c : sender)
        if (c == '.') c = '_';
    g_request = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(message);
    const char* handle = g_request.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
    dbus_connection_flush(connection);
    if (g_mode == "die") std::exit(0);
    if (g_mode == "cancel") send_response(connection, g_request, 1, g_uris);
    if (g_mode == "answer" || g_mode.rfind("version-", 0) == 0) send_response(connection, g_request, 0, g_uris);
    if (g_mode == "spoofed" && !g_uris.empty()) {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* other = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (other) {
            send_response(other, g_request, 0, {g_uris.front()});
            dbus_connection_close(other);
            dbus_connection_unref(other);
        }
        send_response(connection, g_request, 0, std::vector<std::string>(g_uris.begin() + 1, g_uris.end()));
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_mode = argv[1];
    g_log = std::fopen(argv[2], "a");
    if (!g_log) return 2;
    for (int i = 3; i < argc; ++i) g_uris.emplace_back(argv[i]);
    if (g_mode.rfind("version-", 0) == 0) g_version = unsigned(std::atoi(g_mode.c_str() + 8));
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!connection) return 3;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (dbus_bus_request_name(connection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 4;
    const DBusObjectPathVTable table{nullptr, &handle, nullptr, nullptr, nullptr, nullptr};
    dbus_connection_register_fallback(connection, "/org/freedesktop/portal/desktop", &table, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    while (dbus_connection_read_write_dispatch(connection, -1)) {
    }
    return 0;
}
