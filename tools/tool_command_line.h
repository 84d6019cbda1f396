#pragma once
// What every program in tools/ does with its command line first: "--help" (or "-h") prints the
// usage on standard output and ends with 0; an argument that looks like an option and is none
// of the program's own is refused with status 2 and a line on standard error that says why and
// where the usage is (usage_error), so that a mistyped option never becomes a file or folder
// name. "--" ends the options: what follows is taken as it stands.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace oberlune_tools {

// A refused command line as every tool says it: the reason, and where to read the usage.
inline std::string usage_error(const char* program, const std::string& message) {
    return std::string(program) + ": " + message + " (see " + program + " --help)\n";
}

struct option {
    const char* name;
    bool takes_value;
};

class command_line {
public:
    command_line(int argc, char** argv, const char* program, const char* usage, std::initializer_list<option> options)
        : program_(program), usage_(usage) {
        bool options_end = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (!options_end && arg == "--") {
                options_end = true;
                continue;
            }
            if (options_end || arg.size() < 2 || arg[0] != '-') {
                positional_.push_back(arg);
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                status_ = 0;
                std::fputs(usage_, stdout);
                return;
            }
            const option* known = nullptr;
            for (const option& o : options)
                if (arg == o.name) known = &o;
            if (known == nullptr) {
                refuse("unknown option " + arg);
                return;
            }
            if (!known->takes_value) {
                values_.push_back({arg, std::string()});
                continue;
            }
            if (i + 1 >= argc) {
                refuse(arg + " needs a value");
                return;
            }
            values_.push_back({arg, argv[++i]});
        }
    }

    // -1 to go on; else the program ends with this status (the usage is printed already).
    int status() const noexcept { return status_; }
    // Refuses a command line the options allowed but the program does not: the status to end with.
    int refuse_with(const std::string& message) {
        refuse(message);
        return status_;
    }
    const std::vector<std::string>& positional() const noexcept { return positional_; }
    bool has(const char* name) const {
        for (const auto& v : values_)
            if (v.first == name) return true;
        return false;
    }
    // The last value given to the option, or the fallback.
    std::string value(const char* name, const std::string& fallback = std::string()) const {
        std::string found = fallback;
        for (const auto& v : values_)
            if (v.first == name) found = v.second;
        return found;
    }

private:
    void refuse(const std::string& message) {
        status_ = 2;
        std::fputs(usage_error(program_, message).c_str(), stderr);
    }

    const char* program_;
    const char* usage_;
    int status_ = -1;
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> values_;
};

} // namespace oberlune_tools
