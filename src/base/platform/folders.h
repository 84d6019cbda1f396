#pragma once
// Where things are on this system. Each standard folder has an environment override, so
// tests and unusual installations never touch the real home folder:
//   preferences      OBERLUNE_PREFS_DIR      else $XDG_CONFIG_HOME/Holvo/Oberlune
//   logs             OBERLUNE_LOG_DIR        else $XDG_STATE_HOME/Holvo/logs
//   factory content  OBERLUNE_CONTENT_DIR    else the first Holvo/Oberlune in $XDG_DATA_DIRS
//   user documents   OBERLUNE_DOCUMENTS_DIR  else XDG_DOCUMENTS_DIR, else ~/Documents
//   resources        OBERLUNE_RESOURCES_DIR  else the folder "Resources" beside our shared object
// A folder inside the home is made only while the home is there: a missing home (HOME unset,
// or a system user's /nonexistent) is never made.
#include <string>

#include "base/err/exception.h"
#include "base/files/filepath.h"

namespace platform {

// A folder inside the home that cannot be had: the home is missing, or it cannot be written.
// Its message is one line. Every later one of a process says the same of the same home, so
// only the first is worth saying: is_first() is true for that one alone.
class home_folder_error : public err::runtime_error {
public:
    home_folder_error(const std::string& message, bool first);
    bool is_first() const noexcept { return first_; }

private:
    bool first_;
};

// The identifier of our own bundle; the bundle functions know no other.
inline constexpr const char* bundle_identifier = "com.holvo.oberlune";

// The shared object (or program) that holds this code; empty for another identifier.
files::filepath get_bundle_path(const std::string& identifier);
// The folder that holds it.
files::filepath get_bundle_folder(const std::string& identifier);
// Its resources folder (fonts, scrambled resource files); empty when there is none.
files::filepath get_bundle_resources_path(const std::string& identifier);

// The product's preferences folder, made when missing.
files::filepath get_preferences_path();
// The publisher's log folder, made when missing.
files::filepath get_log_path();
// The installed factory content; empty when it is not installed.
files::filepath get_factory_content_path();
// The user's documents folder, made (mode 0700) when missing; an error only when it cannot be.
files::filepath get_user_documents_path();

// Where the preferences and the documents folder are, made or not: for a reader that must
// leave the home as it is. Empty where no rule names one.
std::string find_preferences_folder();
std::string find_user_documents_folder();

} // namespace platform
