#pragma once
// Whether the project holds edits that no file or host state holds, and the question asked
// before they would be lost: "Do you want to save this Project?" with "Save", "Don't Save"
// and "Cancel". A project counts as saved from the moment it was loaded or saved whole (a
// project file, the host's state, a new project); what is compared is its state as a chunk
// holds it, so an edit taken back leaves it saved, and a layer saved on its own does not
// make the project saved. The host's own saves of its state (effGetChunk) do not count: a
// host asks for the state for its undo and its backups as well.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class hd_access;
class sampler_engine;

namespace files {
class file_access;
}

namespace oberlune {

inline constexpr const char* save_question = "Do you want to save this Project?";

// The state as comparisons of states take it: the project chunk's bytes, without the
// host-tempo flag, which every block sets as the host reports a tempo or none.
uint64_t project_state_digest(std::string_view bytes) noexcept;

// The engine's project as it is now counts as saved; an error is logged (the project then
// counts as modified, which asks once more than needed and loses nothing).
void note_project_saved(sampler_engine& engine) noexcept;
// The project differs from the state last noted as saved.
bool is_project_modified(sampler_engine& engine);

// The project to the path through the patch files' safe write, under the name of the file;
// then the project takes that name and the URL (the file's own URL through files when it is
// empty) and counts as saved. Errors throw, with the file and the project as they were.
void write_project_file(sampler_engine& engine, const std::string& path, std::string url,
                        const files::file_access* files);
// The project save dialog (the user's "projects" folder, the project's name proposed) over
// the parent: the path of the file to write; empty when the dialog was cancelled.
std::string choose_project_file_target(sampler_engine& engine, hd_access& dialogs, const void* parent);

// The question's "Save" where no menu of the editor serves: the project's own file when it has
// one, else the file the project save dialog gives; then the write. A failed write is told in
// an alert over the parent; why nothing was written goes to reason when one is given. False
// when nothing was written.
bool save_project_for_question(sampler_engine& engine, hd_access& dialogs, const files::file_access* files,
                               const void* parent, std::string* reason = nullptr);

// The answers of the question, numbered as ask_save_changes numbers them.
enum class save_answer : int32_t { cancelled = 0, saved = 1, not_saved = 2, unmodified = 3 };
// Asks when the project is modified (unmodified: nothing asked). "Save" runs save, which asks
// for a file and writes the project; when it writes nothing (its dialog cancelled, its write
// failed) the answer is cancelled. Never holds a lock while it asks.
save_answer ask_to_save_project(sampler_engine& engine, const std::function<bool()>& save, const void* parent);
// Before a musician's action replaces the project: the save question, or, when there is
// nothing to save, confirm (none: no question). True when the action may go on.
bool may_replace_project(sampler_engine& engine, const std::function<bool()>& save,
                         const std::function<bool()>& confirm, const void* parent);

} // namespace oberlune
