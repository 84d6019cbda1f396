#include "vsthost/vst_probe.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include <cerrno>
#include <cstring>

#include "base/err/exception.h"
#include "sys/child_process.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_plugin.h"

namespace vst {

namespace {

// The child's answer: "OLPR", unique id, category, vendor length, vendor bytes.
constexpr char record_magic[4] = {'O', 'L', 'P', 'R'};
constexpr std::size_t record_header = 16;
constexpr std::size_t record_limit = record_header + kVstMaxVendorStrLen;

void put(std::string& out, int32_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }

int32_t get(const char* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    return true;
}

std::string make_record(const probe_result& result) {
    std::string record(record_magic, sizeof record_magic);
    put(record, result.unique_id);
    put(record, result.category);
    const std::string vendor = result.vendor.substr(0, kVstMaxVendorStrLen);
    put(record, static_cast<int32_t>(vendor.size()));
    record += vendor;
    return record;
}

bool parse(const std::string& in, probe_result& result) {
    if (in.size() < record_header || std::memcmp(in.data(), record_magic, sizeof record_magic) != 0) return false;
    const int32_t vendor_length = get(in.data() + 12);
    if (vendor_length < 0 || in.size() != record_header + std::size_t(vendor_length)) return false;
    result.unique_id = get(in.data() + 4);
    result.category = get(in.data() + 8);
    result.vendor.assign(in.data() + record_header, std::size_t(vendor_length));
    return true;
}

} // namespace

probe_result probe_plugin(vst_library& library) {
    probe_result result;
    vst_master master;
    vst_plugin plugin(library, master);
    result.unique_id = plugin.get_unique_id();
    plugin.get_vendor_string(result.vendor);
    result.category = static_cast<int32_t>(plugin.dispatch(effGetPlugCategory));
    // Instruments that call themselves something else are still instruments.
    if (plugin.get_effect()->flags & effFlagsIsSynth) result.category = kPlugCategSynth;
    return result;
}

std::string find_probe_program() {
    if (const char* named = std::getenv(probe_program_variable); named != nullptr && *named != '\0') return named;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&probe_main), &info) == 0 || info.dli_fname == nullptr) return probe_program_name;
    const std::string loaded = info.dli_fname;
    const std::size_t slash = loaded.rfind('/');
    return slash == std::string::npos ? std::string(probe_program_name)
                                      : loaded.substr(0, slash + 1) + probe_program_name;
}

bool probe_in_child(const std::string& probe_program, const files::filepath& path, std::chrono::milliseconds timeout,
                    probe_result& result) {
    std::string answer;
    if (!platform::sys::run_child_program({probe_program, path.get_path()}, timeout, record_limit, answer))
        return false;
    return parse(answer, result);
}

int probe_main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        // The library keeps a reference to its path.
        const files::filepath path(argv[1]);
        dynamic_vst_bundle_library library(path);
        return write_all(STDOUT_FILENO, make_record(probe_plugin(library))) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

} // namespace vst
