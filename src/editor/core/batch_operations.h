#pragma once
// The content browser's batch tool: one operation of the batch menu applied to the descriptive
// texts of every selected layer, layer-set, project or section file, or their moved sample
// references rewritten. Each file is read whole, changed aside and written back through the
// patch-file writer (a new file renamed onto the old once whole), so a failure leaves the file
// as it was; a file that is skipped or fails is logged and the next one goes on. GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "base/files/filepath.h"

class CVSTEffectEditor;

namespace VST::quendel::batch {

// The patch_info texts the operations work on, as the browser's columns show them.
enum info_field : int32_t {
    field_user_notes = 0,
    field_author_notes = 1,
    field_author_name = 2,
    field_author_weblink = 3,
    field_keywords = 4,
    field_categories = 5,
    field_attributes = 6,
    field_product_config = 7,
    field_styles = 8,
    field_instruments = 9,
};

struct operation_spec {
    int32_t number;
    int32_t field;
    bool adds;
};
// The batch menu's operations but 0 and 20; null for any other number.
const operation_spec* find_operation(int32_t number);
// Adding: the text alone into an empty field, else the field, ";" and the text.
std::string apply_text(const std::string& field, const std::string& text, bool adds);

struct batch_result {
    int32_t written = 0;
    // Nothing to write (nothing relocated, an aborted sample search).
    int32_t unchanged = 0;
    // Unreadable, of another kind, read-only or not written: logged.
    int32_t failed = 0;
};

// The operation on the files of the browser type (0 layers, 1 layer sets, 2 projects,
// 3 sections), in order; another type does nothing.
batch_result rewrite_files(CVSTEffectEditor& editor, int32_t browser_type, const std::vector<files::filepath>& files,
                           int32_t operation, const std::string& text);

} // namespace VST::quendel::batch
