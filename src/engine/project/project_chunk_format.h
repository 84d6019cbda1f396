#pragma once
// The project chunk of host states and project files, as the engine needs it: the patch
// file reader and writer live with the plug-in shell, above the engine, and implement this.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class project;
class sampler_engine;

class project_chunk_format {
public:
    virtual ~project_chunk_format() = default;

    // A new project for the engine from the chunk's bytes; errors pass to the caller.
    virtual std::unique_ptr<project> read_project(sampler_engine& engine, std::string_view bytes) = 0;
    // Appends the project as a chunk; returns the number of bytes appended.
    virtual std::size_t append_project(project& source, std::string& out) = 0;
};
