#include "ui/portal_file_chooser.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ui/command_file_chooser.h"
#include "ui/file_uri.h"

namespace platform::ui {

namespace {

constexpr const char* bus_name = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
constexpr const char* request_interface = "org.freedesktop.portal.Request";

using steady = std::chrono::steady_clock;

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size() || c == 0) return false;
        uint32_t code = length == 1 ? c : c & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            code = (code << 6) | (next & 0x3f);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

// Bytes that are not UTF-8 become '?' (a title only: names travel as bytes or not at all).
std::string readable(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        const std::string_view piece = text.substr(i, length);
        if (valid_utf8(piece)) {
            out += piece;
            i += piece.size();
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

class error_holder {
public:
    error_holder() { dbus_error_init(&error); }
    ~error_holder() { dbus_error_free(&error); }
    error_holder(const error_holder&) = delete;
    error_holder& operator=(const error_holder&) = delete;
    std::string text() const {
        return dbus_error_is_set(&error) ? std::string(error.name) + ": " + (error.message ? error.message : "")
                                         : std::string("unknown error");
    }
    DBusError error;
};

// Messages and pending calls given back when the scope ends.
struct message_ref {
    explicit message_ref(DBusMessage* m = nullptr) : message(m) {}
    ~message_ref() {
        if (message) dbus_message_unref(message);
    }
    message_ref(const message_ref&) = delete;
    message_ref& operator=(const message_ref&) = delete;
    DBusMessage* message;
};

// The appending of the options dictionary (a{sv}).
class options_writer {
public:
    explicit options_writer(DBusMessageIter& args) {
        ok_ = dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict_);
        parent_ = &args;
    }
    bool close() { return ok_ && dbus_message_iter_close_container(parent_, &dict_); }

    void add_string(const char* key, const std::string& value) {
        entry(key, "s", [&](DBusMessageIter& v) {
            const char* text = value.c_str();
            return dbus_message_iter_append_basic(&v, DBUS_TYPE_STRING, &text);
        });
    }
    void add_bool(const char* key, bool value) {
        entry(key, "b", [&](DBusMessageIter& v) {
            const dbus_bool_t b = value ? TRUE : FALSE;
            return dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
        });
    }
    // The bytes and a terminating NUL, as the portal takes paths.
    void add_path(const char* key, const std::string& path) {
        entry(key, "ay", [&](DBusMessageIter& v) {
            DBusMessageIter bytes;
            if (!dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "y", &bytes)) return dbus_bool_t(FALSE);
            const char* data = path.c_str();
            const int count = int(path.size() + 1);
            return dbus_bool_t(dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, count) &&
                               dbus_message_iter_close_container(&v, &bytes));
        });
    }
    // Filters: a(sa(us)), each a name and its glob patterns (kind 0).
    using filter = std::pair<std::string, std::vector<std::string>>;
    void add_filters(const char* key, const std::vector<filter>& filters) {
        entry(key, "a(sa(us))", [&](DBusMessageIter& v) {
            DBusMessageIter list;
            if (!dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "(sa(us))", &list)) return dbus_bool_t(FALSE);
            for (const filter& f : filters)
                if (!append_filter(list, f)) return dbus_bool_t(FALSE);
            return dbus_message_iter_close_container(&v, &list);
        });
    }
    void add_filter(const char* key, const filter& f) {
        entry(key, "(sa(us))", [&](DBusMessageIter& v) { return dbus_bool_t(append_filter(v, f)); });
    }

private:
    template <class Value>
    void entry(const char* key, const char* signature, Value&& value) {
        if (!ok_) return;
        DBusMessageIter item, variant;
        ok_ = dbus_message_iter_open_container(&dict_, DBUS_TYPE_DICT_ENTRY, nullptr, &item) &&
              dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &key) &&
              dbus_message_iter_open_container(&item, DBUS_TYPE_VARIANT, signature, &variant) && value(variant) &&
              dbus_message_iter_close_container(&item, &variant) && dbus_message_iter_close_container(&dict_, &item);
    }
    static bool append_filter(DBusMessageIter& into, const filter& f) {
        DBusMessageIter record, patterns;
        const char* name = f.first.c_str();
        if (!dbus_message_iter_open_container(&into, DBUS_TYPE_STRUCT, nullptr, &record) ||
            !dbus_message_iter_append_basic(&record, DBUS_TYPE_STRING, &name) ||
            !dbus_message_iter_open_container(&record, DBUS_TYPE_ARRAY, "(us)", &patterns))
            return false;
        for (const std::string& glob : f.second) {
            DBusMessageIter pattern;
            const dbus_uint32_t kind = 0;
            const char* text = glob.c_str();
            if (!dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern) ||
                !dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind) ||
                !dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &text) ||
                !dbus_message_iter_close_container(&patterns, &pattern))
                return false;
        }
        return dbus_message_iter_close_container(&record, &patterns) && dbus_message_iter_close_container(&into, &record);
    }

    DBusMessageIter dict_{};
    DBusMessageIter* parent_ = nullptr;
    bool ok_ = false;
};

// One question's private connection to the bus, and what has arrived on it.
class portal_session {
public:
    explicit portal_session(chooser_owner& owner) : owner_(owner) {}
    ~portal_session() {
        for (DBusMessage* m : early_) dbus_message_unref(m);
        if (!connection_) return;
        dbus_connection_remove_filter(connection_, &portal_session::filter, this);
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
    portal_session(const portal_session&) = delete;
    portal_session& operator=(const portal_session&) = delete;

    bool connect(const std::string& address, std::string& why) {
        error_holder error;
        connection_ = dbus_connection_open_private(address.c_str(), &error.error);
        if (!connection_) {
            why = "cannot reach the session bus (" + error.text() + ")";
            return false;
        }
        // A bus that goes away must not end the host.
        dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        if (!dbus_connection_add_filter(connection_, &portal_session::filter, this, nullptr)) {
            why = "out of memory";
            return false;
        }
        message_ref reply(call(dbus_message_new_method_call(bus_name, bus_path, bus_name, "Hello"), why));
        const char* unique = nullptr;
        if (!reply.message || !dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID))
            return why = "the session bus does not answer (" + why + ")", false;
        dbus_bus_set_unique_name(connection_, unique);
        unique_name_ = unique;
        return true;
    }

    // Sends the method call (taken) and waits for its answer; null, with why, for an error
    // reply, no reply in time or the owner gone.
    DBusMessage* call(DBusMessage* message, std::string& why) {
        message_ref sent(message);
        if (!message) return why = "out of memory", nullptr;
        DBusPendingCall* pending = nullptr;
        if (!dbus_connection_send_with_reply(connection_, message, &pending, DBUS_TIMEOUT_INFINITE) || !pending)
            return why = "the bus connection is closed", nullptr;
        dbus_connection_flush(connection_);
        // libdbus times calls out only in its own main loop: this loop keeps the time.
        const auto deadline = steady::now() + std::chrono::milliseconds(portal_file_chooser::reply_timeout_ms);
        while (!dbus_pending_call_get_completed(pending)) {
            if (steady::now() >= deadline || !pump(100)) {
                dbus_pending_call_cancel(pending);
                dbus_pending_call_unref(pending);
                why = owner_gone_ ? "the editor went" : disconnected_ ? "the bus went" : "no answer in time";
                return nullptr;
            }
        }
        DBusMessage* reply = dbus_pending_call_steal_reply(pending);
        dbus_pending_call_unref(pending);
        if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
            const char* text = nullptr;
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
            why = std::string(dbus_message_get_error_name(reply)) + (text ? std::string(": ") + text : "");
            dbus_message_unref(reply);
            return nullptr;
        }
        if (!reply) why = "no answer";
        return reply;
    }

    // One round of the owner's wait with the bus socket among its descriptors; false when
    // the owner or the bus has gone.
    bool pump(int timeout_ms) {
        if (dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
            dispatch();
            return connected();
        }
        int fd = -1;
        if (!dbus_connection_get_unix_fd(connection_, &fd)) return disconnected_ = true, false;
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        if (!owner_.wait(fds, timeout_ms)) return owner_gone_ = true, false;
        if (fds[0].revents) dbus_connection_read_write(connection_, 0);
        dispatch();
        return connected();
    }

    bool add_match(const std::string& rule, std::string& why) {
        DBusMessage* m = dbus_message_new_method_call(bus_name, bus_path, bus_name, "AddMatch");
        const char* text = rule.c_str();
        if (m) dbus_message_append_args(m, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        message_ref reply(call(m, why));
        return reply.message != nullptr;
    }

    // Asks for the request to end, without waiting for the answer.
    void close_request(const std::string& handle) {
        if (!connected() || handle.empty()) return;
        message_ref m(dbus_message_new_method_call(portal_name, handle.c_str(), request_interface, "Close"));
        if (!m.message) return;
        dbus_message_set_no_reply(m.message, TRUE);
        dbus_connection_send(connection_, m.message, nullptr);
        dbus_connection_flush(connection_);
    }

    // The unique name of the portal's process; the Responses kept meanwhile are read now.
    void set_portal_owner(const std::string& owner) {
        portal_owner_ = owner;
        std::vector<DBusMessage*> early;
        early.swap(early_);
        for (DBusMessage* m : early) {
            if (!responded && from(m, portal_owner_)) read_response(m);
            dbus_message_unref(m);
        }
    }
    const std::string& portal_owner() const { return portal_owner_; }

    bool connected() const { return !disconnected_ && dbus_connection_get_is_connected(connection_); }
    bool owner_gone() const { return owner_gone_; }
    const std::string& unique_name() const { return unique_name_; }

    // The request paths whose Response counts.
    std::vector<std::string> handles;
    bool responded = false;
    bool portal_left = false;
    uint32_t response = 2;
    std::vector<std::string> uris;

private:
    void dispatch() {
        while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
        }
    }

    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data) {
        auto* self = static_cast<portal_session*>(data);
        if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            self->disconnected_ = true;
        } else if (dbus_message_is_signal(message, request_interface, "Response")) {
            const char* path = dbus_message_get_path(message);
            bool ours = false;
            for (const std::string& handle : self->handles) ours = ours || (path && handle == path);
            if (ours && !self->responded) self->take_response(message);
        } else if (dbus_message_is_signal(message, bus_name, "NameOwnerChanged") && from(message, bus_name)) {
            const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                                      DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
                std::string_view(name) == portal_name && std::string_view(new_owner).empty())
                self->portal_left = true;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    static bool from(DBusMessage* message, const std::string& sender) {
        const char* name = dbus_message_get_sender(message);
        return name && sender == name;
    }

    // Only the portal that holds the request answers it: any other client on the bus may send
    // a signal of that path. Before the portal's name is known (it starts with the call), what
    // comes is kept until the call's reply names it.
    void take_response(DBusMessage* message) {
        if (!portal_owner_.empty()) {
            if (from(message, portal_owner_)) read_response(message);
            return;
        }
        if (early_.size() < max_early_responses) early_.push_back(dbus_message_ref(message));
    }

    // Response (u response, a{sv} results): the "uris" of the results.
    void read_response(DBusMessage* message) {
        DBusMessageIter args;
        if (!dbus_message_iter_init(message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32) return;
        dbus_uint32_t code = 2;
        dbus_message_iter_get_basic(&args, &code);
        responded = true;
        response = code;
        if (!dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) return;
        DBusMessageIter dict;
        dbus_message_iter_recurse(&args, &dict);
        for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
            DBusMessageIter entry, variant, list;
            dbus_message_iter_recurse(&dict, &entry);
            if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            if (std::string_view(key) != "uris" || !dbus_message_iter_next(&entry) ||
                dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
                continue;
            dbus_message_iter_recurse(&entry, &variant);
            if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY ||
                dbus_message_iter_get_element_type(&variant) != DBUS_TYPE_STRING)
                continue;
            dbus_message_iter_recurse(&variant, &list);
            for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING; dbus_message_iter_next(&list)) {
                const char* uri = nullptr;
                dbus_message_iter_get_basic(&list, &uri);
                uris.emplace_back(uri);
            }
        }
    }

    static constexpr std::size_t max_early_responses = 8;

    chooser_owner& owner_;
    DBusConnection* connection_ = nullptr;
    std::string unique_name_;
    std::string portal_owner_;
    std::vector<DBusMessage*> early_;
    bool owner_gone_ = false;
    bool disconnected_ = false;
};

std::atomic<unsigned> g_token_counter{0};

// The folder without trailing slashes ("/" stays).
std::string trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool is_folder_question(const file_dialog& q) {
    return q.kind == dialog_kind::choose_folder || q.kind == dialog_kind::choose_folders;
}

// Whether the portal's name is on the bus now or can be started.
bool portal_present(portal_session& session, std::string& why) {
    DBusMessage* m = dbus_message_new_method_call(bus_name, bus_path, bus_name, "NameHasOwner");
    const char* name = portal_name;
    if (m) dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    message_ref owned(session.call(m, why));
    dbus_bool_t has = FALSE;
    if (!owned.message || !dbus_message_get_args(owned.message, nullptr, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID))
        return false;
    if (has) return true;
    message_ref names(session.call(dbus_message_new_method_call(bus_name, bus_path, bus_name, "ListActivatableNames"), why));
    if (!names.message) return false;
    DBusMessageIter args, list;
    if (dbus_message_iter_init(names.message, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&args, &list);
        for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING; dbus_message_iter_next(&list)) {
            const char* each = nullptr;
            dbus_message_iter_get_basic(&list, &each);
            if (std::string_view(each) == portal_name) return true;
        }
    }
    why = "no desktop portal on the session bus";
    return false;
}

// The unique name that owns the portal's name now; empty while nobody does (it is started by
// the first call).
std::string portal_owner_now(portal_session& session) {
    DBusMessage* m = dbus_message_new_method_call(bus_name, bus_path, bus_name, "GetNameOwner");
    const char* name = portal_name;
    if (m) dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    std::string why;
    message_ref reply(session.call(m, why));
    const char* owner = nullptr;
    if (!reply.message || !dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID))
        return {};
    return owner ? owner : "";
}

// The file chooser's version property; 0 when it has none (no file chooser).
uint32_t chooser_version(portal_session& session, std::string& why) {
    DBusMessage* m = dbus_message_new_method_call(portal_name, portal_path, DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = chooser_interface;
    const char* property = "version";
    if (m) dbus_message_append_args(m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    message_ref reply(session.call(m, why));
    if (!reply.message) return 0;
    DBusMessageIter args, variant;
    if (!dbus_message_iter_init(reply.message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT)
        return 0;
    dbus_message_iter_recurse(&args, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_UINT32) return 0;
    dbus_uint32_t version = 0;
    dbus_message_iter_get_basic(&variant, &version);
    return version;
}

DBusMessage* make_request(const file_dialog& q, const std::string& token, unsigned long parent) {
    const bool save = q.kind == dialog_kind::save_file;
    DBusMessage* m = dbus_message_new_method_call(portal_name, portal_path, chooser_interface, save ? "SaveFile" : "OpenFile");
    if (!m) return nullptr;
    char window[32] = "";
    if (parent) std::snprintf(window, sizeof window, "x11:%lx", parent);
    const std::string title = readable(default_title(q));
    const char* window_text = window;
    const char* title_text = title.c_str();
    DBusMessageIter args;
    dbus_message_iter_init_append(m, &args);
    if (!dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &window_text) ||
        !dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title_text)) {
        dbus_message_unref(m);
        return nullptr;
    }
    options_writer options(args);
    options.add_string("handle_token", token);
    options.add_bool("modal", true);
    if (q.kind == dialog_kind::open_files || q.kind == dialog_kind::choose_folders) options.add_bool("multiple", true);
    if (is_folder_question(q)) options.add_bool("directory", true);
    std::vector<options_writer::filter> filters;
    if (!is_folder_question(q)) {
        for (const std::string& type : q.file_types) {
            std::vector<std::string> globs{"*." + type};
            if (upper(type) != type) globs.push_back("*." + upper(type));
            // Named: every type's globs go into the one filter.
            if (!q.types_name.empty() && !filters.empty()) {
                filters.front().second.insert(filters.front().second.end(), globs.begin(), globs.end());
                continue;
            }
            filters.emplace_back(q.types_name.empty() ? readable(type) + " files" : readable(q.types_name), globs);
        }
    }
    if (!filters.empty() && !save) filters.emplace_back("all files", std::vector<std::string>{"*"});
    if (!filters.empty()) options.add_filters("filters", filters);
    if (save && !filters.empty()) options.add_filter("current_filter", filters.front());
    const std::string folder = start_folder_of(q);
    options.add_path("current_folder", folder);
    if (save && !q.file_name.empty()) {
        options.add_string("current_name", q.file_name);
        // Saving over a file that is there: the chooser shows it chosen in its folder.
        const std::string file = (folder == "/" ? folder : folder + "/") + q.file_name;
        struct stat st {};
        if (q.file_name.find('/') == std::string::npos && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            options.add_path("current_file", file);
    }
    if (!options.close()) {
        dbus_message_unref(m);
        return nullptr;
    }
    return m;
}

} // namespace

std::string session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return {};
    // The socket path travels in the address escaped as the bus's own escaping wants.
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (!escaped) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

chooser_outcome portal_file_chooser::run(const file_dialog& question, chooser_owner& owner) {
    chooser_outcome outcome;
    // Names travel as D-Bus strings, which must be UTF-8; the drawn dialog takes any bytes.
    if (!valid_utf8(question.file_name)) {
        outcome.why = "the proposed name is not UTF-8";
        return outcome;
    }
    const std::string address = session_bus_address();
    if (address.empty()) {
        outcome.why = "no session bus";
        return outcome;
    }
    portal_session session(owner);
    std::string why;
    const auto unavailable = [&](const std::string& reason) {
        outcome.kind = session.owner_gone() ? chooser_outcome::cancelled : chooser_outcome::unavailable;
        outcome.why = reason;
        return outcome;
    };
    if (!session.connect(address, why)) return unavailable(why);
    if (!portal_present(session, why)) return unavailable(why);
    const uint32_t version = chooser_version(session, why);
    if (version == 0) return unavailable("the desktop portal has no file chooser (" + why + ")");
    if (is_folder_question(question) && version < 3)
        return unavailable("the desktop portal's file chooser is too old to choose folders");
    // Before version 4 an open dialog cannot be told its folder and opens on the portal's own
    // choice: a caller's folder is shown by a chooser that can.
    if (version < 4 && question.kind != dialog_kind::save_file && start_folder_of(question) == trimmed(question.start_folder))
        return unavailable("the desktop portal's file chooser is too old to open on the caller's folder");

    // The request's path is known before the call, so that no answer can come before we listen.
    const std::string token = "oberlune_" + std::to_string(::getpid()) + "_" + std::to_string(++g_token_counter);
    std::string sender = session.unique_name();
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    session.handles.push_back(std::string(portal_path) + "/request/" + sender + "/" + token);
    // The portal's process is named in the rule where it runs already; the filter checks the
    // sender either way.
    const std::string owner_now = portal_owner_now(session);
    const auto listen = [&](const std::string& path) {
        std::string rule = "type='signal',interface='" + std::string(request_interface) + "',member='Response',path='" +
                           path + "'";
        if (!owner_now.empty()) rule += ",sender='" + owner_now + "'";
        return session.add_match(rule, why);
    };
    if (!listen(session.handles.front()) ||
        !session.add_match("type='signal',sender='" + std::string(bus_name) +
                               "',member='NameOwnerChanged',arg0='" + portal_name + "'",
                           why))
        return unavailable(why);

    DBusMessage* request = make_request(question, token, owner.transient_for());
    if (!request) return unavailable("the question cannot be put to the portal");
    message_ref reply(session.call(request, why));
    if (!reply.message) {
        // The portal may have opened the dialog before the editor went or the wait ended: its
        // request goes by the path it was to take, so that no chooser is left without an owner.
        session.close_request(session.handles.front());
        return unavailable("the file chooser does not start (" + why + ")");
    }
    const char* handle = nullptr;
    if (!dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID))
        return unavailable("the file chooser gave no request");
    // The reply comes from the process that holds the request.
    const char* replier = dbus_message_get_sender(reply.message);
    session.set_portal_owner(replier ? replier : owner_now);
    // Older portals choose the path themselves.
    if (handle != session.handles.front()) {
        session.handles.push_back(handle);
        if (!listen(handle)) return unavailable(why);
    }

    outcome.kind = chooser_outcome::cancelled;
    while (!session.responded && !session.portal_left) {
        if (!session.pump(250)) {
            if (session.owner_gone()) session.close_request(session.handles.back());
            return outcome;
        }
    }
    if (!session.responded || session.response != 0) return outcome;
    std::vector<std::string> paths;
    for (const std::string& uri : session.uris) {
        std::string path;
        if (path_from_file_uri(uri, path)) paths.push_back(std::move(path));
    }
    if (paths.empty()) return outcome;
    outcome.kind = chooser_outcome::answered;
    outcome.answer.confirmed = true;
    outcome.answer.paths = std::move(paths);
    return outcome;
}

} // namespace platform::ui
