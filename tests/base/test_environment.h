#pragma once
// Sets or clears environment variables for one test and puts the old values back.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class scoped_environment {
public:
    scoped_environment() = default;
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;
    ~scoped_environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

    void set(const std::string& name, const std::string& value) {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The program's folders inside a test's own temporary folder, so that no test reads or
    // writes the user's preferences, logs, content or documents.
    template <class Folder> void set_program_folders(Folder& tmp) {
        set("OBERLUNE_PREFS_DIR", tmp.folder("prefs"));
        set("OBERLUNE_LOG_DIR", tmp.folder("logs"));
        set("OBERLUNE_CONTENT_DIR", tmp.folder("content"));
        set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("docs"));
    }
    void clear(const std::string& name) {
        remember(name);
        unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace testing_support
