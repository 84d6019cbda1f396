#pragma once
// Project files (".qwip": one "prjt" chunk), which are also the plug-in's state chunks: the
// writer, the reader that builds a new project aside, and the engine's project chunk format.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine_settings.h"
#include "engine/project/project.h"
#include "engine/project/project_chunk_format.h"

namespace quendel::filez {
class audio_load_context;
}

namespace patch_files {

// Appends the project's chunk; returns the bytes appended. The caller holds the engine's
// critical section (sampler_engine::save_project_chunk does).
std::size_t create_project_chunk(std::string& out, project& source);
// Where the project's flags word lies in bytes that begin with the chunk create_project_chunk
// writes; npos for other bytes.
std::size_t project_flags_offset(std::string_view bytes) noexcept;

} // namespace patch_files

class project_patch_reader {
public:
    // The error of a chunk whose sizes do not fit the bytes given.
    static constexpr const char* size_error = "project file size is corrupt! cannot load project!";

    // Never throws: see failed() and get_error().
    project_patch_reader(std::string_view bytes, const sampler_engine_settings& settings,
                         const dsp::sampler::multi_host_objects& host, bool skip_missing,
                         quendel::filez::audio_load_context* context);

    bool failed() const noexcept { return project_ == nullptr; }
    const std::string& get_error() const noexcept { return error_; }
    bool is_incomplete() const noexcept { return incomplete_; }
    std::unique_ptr<project> release_project() { return std::move(project_); }

private:
    std::unique_ptr<project> read(std::string_view bytes, const sampler_engine_settings& settings,
                                  const dsp::sampler::multi_host_objects& host, bool skip_missing,
                                  quendel::filez::audio_load_context* context);

    std::unique_ptr<project> project_;
    std::string error_;
    bool incomplete_ = false;
};

// The project chunk of host states: project to bytes, and bytes to a new project built aside
// for the engine to install (an error throws err::runtime_error with the reader's text).
class project_patch_format : public project_chunk_format {
public:
    // Samples are looked up through the context; none: zones keep no audio.
    explicit project_patch_format(quendel::filez::audio_load_context* context = nullptr, bool skip_missing = false)
        : context_(context), skip_missing_(skip_missing) {}

    std::unique_ptr<project> read_project(sampler_engine& engine, std::string_view bytes) override;
    std::size_t append_project(project& source, std::string& out) override;

private:
    quendel::filez::audio_load_context* context_;
    bool skip_missing_;
};
