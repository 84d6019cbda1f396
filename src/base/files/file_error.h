#pragma once
// The errors of every file operation. Each text carries the full path and the item's name on
// their own lines, so a logged failure says which file it was about.
#include <cstdint>
#include <string>

#include "base/err/exception.h"

namespace files::error {

class file : public err::runtime_error {
public:
    file(const std::string& message, const std::string& full_path, const std::string& name);
    ~file() override;

    const std::string& get_full_path() const noexcept { return full_path_; }
    const std::string& get_name() const noexcept { return name_; }

    // The message, then the path line and the name line where they are not empty.
    static std::string compose(const std::string& message, const std::string& full_path, const std::string& name);

protected:
    struct composed_text {
        std::string text;
    };
    // The text as it stands, already composed.
    file(composed_text text, const std::string& full_path, const std::string& name);

private:
    std::string full_path_;
    std::string name_;
};

class file_path : public file {
public:
    file_path(const std::string& message, const std::string& full_path, const std::string& name,
              int32_t error_id = 0);
    ~file_path() override;

    int32_t get_error_id() const noexcept { return error_id_; }

private:
    int32_t error_id_;
};

class cannot_resolve_file : public file_path {
public:
    cannot_resolve_file(const std::string& message, const std::string& full_path, const std::string& name);
    ~cannot_resolve_file() override;
};

class file_not_found : public file_path {
public:
    file_not_found(const std::string& message, const std::string& full_path, const std::string& name);
    ~file_not_found() override;
};

class folder_not_found : public file_path {
public:
    folder_not_found(const std::string& message, const std::string& full_path, const std::string& name);
    ~folder_not_found() override;
};

class cannot_open_file : public file {
public:
    // With a system error number, its reason follows the path on a line of its own.
    cannot_open_file(const std::string& message, const std::string& full_path, int system_error = 0);
    ~cannot_open_file() override;
};

// A folder the system does not let be listed; the path and the system's reason follow the
// message on lines of their own.
class cannot_list_folder : public file {
public:
    cannot_list_folder(const std::string& message, const std::string& full_path, int system_error);
    ~cannot_list_folder() override;
};

class file_access_error : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~file_access_error() override;
};

// The message, the path line, and the system's reason for the error number on a line of its own
// (no reason line for 0).
std::string with_path_and_reason(const std::string& message, const std::string& full_path, int system_error);

// The system's text for an error number, with the number: "No space left on device (error id 28)".
std::string system_reason(int system_error);

// The reason line with_path_and_reason put into a text, without its tag; the text itself when
// it has none. For a message of one line that names the file the caller knows.
std::string reason_in(const std::string& text);

} // namespace files::error
