#pragma once
// Files and folders as a whole: creating them (also under new unique names and along whole
// relative paths), removing them, removing old ones, and testing whether paths exist.
#include <sys/types.h>

#include <string>

#include "base/files/filepath.h"
#include "base/strings/tokenizer.h"
#include "base/tools/date_time.h"

namespace files {

// Creates the file (emptying an existing one) and returns its path. Throws file_path.
filepath create_file(const filepath& folder, const std::string& name);
// Creates the file only when no item has that name yet, atomically: the empty path when the
// name is taken. Throws file_path for any other failure.
filepath create_new_file(const filepath& folder, const std::string& name);
// Creates an empty file named with 20 random letters from "A" to "Y" and the extension.
filepath create_unique_file(const filepath& folder, const std::string& extension);
// The existing file, else a new one; a folder of that name throws folder_not_found.
filepath get_or_create_file(const filepath& folder, const std::string& name);

// Creates the folder and any missing folders on the way; the empty path on failure.
filepath create_folder(const filepath& folder, const std::string& name);
// The existing folder (a link to one resolved), else create_folder; a file of that name
// throws folder_not_found.
filepath get_or_create_folder(const filepath& folder, const std::string& name);
// Makes every missing folder of an absolute path with mode (less the umask); true when the
// path ends in a folder, else false with errno set. Nothing is thrown.
bool make_folders(const std::string& absolute_path, mode_t mode);
// Walks the elements (split at "/" and "\"), making the missing folders; the last folder, or
// the empty path on any failure. Nothing is thrown.
filepath get_or_create_folder_path(const filepath& root, const std::string& relative_path);
filepath get_or_create_folder_path(const filepath& root, strings::tokenizer tokens);

// Removes the item, a folder with everything in it. A symbolic link is removed itself, never
// followed, also inside the folder. Errors are ignored.
void remove_file(const filepath& path);
// Removes an empty folder; throws file_not_found when it cannot.
void remove_folder(const filepath& path);
// Removes the items below the folder last modified before the limit; links are not followed.
void delete_old_files(const filepath& folder, const tools::date_time& limit);

// The folder the "/"-separated path names below the root (links followed), each element found
// without regard to letter case where no item has exactly its name: the file system tells case
// apart, the users' folders come in either spelling. spelled becomes the path as the disk
// spells it. The empty path when an element is missing.
filepath find_folder_ignoring_case(const filepath& root, const std::string& relative, std::string& spelled);

// Every remaining token names an item below the previous one; false on any error.
bool relative_path_exists(const filepath& folder, strings::tokenizer tokens);
// A path can be made from the text (and resolved, when it is a link); false on any error.
bool path_exists(const std::string& posix_path);

} // namespace files
