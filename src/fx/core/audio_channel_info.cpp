#include "fx/core/audio_channel_info.h"

#include <array>
#include <cstring>

namespace dsp::sampler {

namespace {

using info = audio_channel_info;

constexpr int8_t L = info::pos_l, R = info::pos_r, C = info::pos_c, LFE = info::pos_lfe, Ls = info::pos_ls,
                 Rs = info::pos_rs, L2 = info::pos_l2, R2 = info::pos_r2, Cs = info::pos_cs, Lc = info::pos_lc,
                 Rc = info::pos_rc;
constexpr int8_t end = -1;
constexpr int32_t named_max = 11;
constexpr int32_t none = -1;

// One named layout: names, channel order, the VST arrangement the effect slot asks for and the
// layout it then hosts the plug-in in (-1: no arrangement).
struct layout_row {
    const char* long_name;
    const char* short_name;
    int8_t order[named_max + 1];
    int32_t vst_type;
    int32_t hosted;
};

// Ids 29..60 (the generic layouts) are not in here; see generic_row.
constexpr layout_row k_named[] = {
    {"Mono", "Mono", {C, end}, kSpeakerArrMono, 0},
    {"Stereo", "Stereo", {L, R, end}, kSpeakerArrStereo, 1},
    {"Center Only", "Center Only", {C, end}, kSpeakerArrMono, 2},
    {"2.1 Stereo - L R + LFE", "LR + LFE", {L, R, LFE, end}, kSpeakerArr30Cine, 3},
    {"3.0 Cinema Stereo - L C R", "LCR", {L, C, R, end}, kSpeakerArr30Cine, 6},
    {"3.1 Cinema Stereo - L C R + LFE", "LCR + LFE", {L, C, R, LFE, end}, kSpeakerArr31Cine, 7},
    {"3.0 Cinema Stereo Alt. - L R C", "LRC", {L, R, C, end}, kSpeakerArr30Cine, 6},
    {"3.1 Cinema Stereo Alt. - L R C + LFE", "LRC + LFE", {L, R, C, LFE, end}, kSpeakerArr31Cine, 7},
    {"3.0 Pro Logic w/o Center - L R S", "LRS", {L, R, Cs, end}, kSpeakerArr30Music, 8},
    {"3.1 Pro Logic w/o Center - L R S + LFE", "LRS + LFE", {L, R, Cs, LFE, end}, kSpeakerArr31Music, 66},
    {"4.0 Dolby Surround / Pro Logic - L C R S", "LCRS", {L, C, R, Cs, end}, kSpeakerArr40Cine, 12},
    {"4.1 Dolby Surround / Pro Logic - L C R S + LFE", "LCRS + LFE", {L, C, R, Cs, LFE, end}, kSpeakerArr41Cine, 67},
    {"4.0 Dolby Surround / Pro Logic Alt. - L R C S", "LRCS", {L, R, C, Cs, end}, kSpeakerArr40Cine, 12},
    {"4.1 Dolby Surround / Pro Logic Alt. - L R C S + LFE", "LRCS + LFE", {L, R, C, Cs, LFE, end}, kSpeakerArr41Cine,
     67},
    {"4.0 Quadraphonic - L R Ls Rs", "4.0 Quad", {L, R, Ls, Rs, end}, kSpeakerArr40Music, 14},
    {"4.1 Quadraphonic + LFE - L R Ls Rs + LFE", "4.1 Quad+LFE", {L, R, Ls, Rs, LFE, end}, kSpeakerArr41Music, 68},
    {"5.0 Dolby Digital / Film - L C R Ls Rs", "5.0 DD Film", {L, C, R, Ls, Rs, end}, kSpeakerArr50, 20},
    {"5.1 Dolby Digital / Film - L C R Ls Rs LFE", "5.1 DD Film", {L, C, R, Ls, Rs, LFE, end}, kSpeakerArr51, 21},
    {"5.0 DTS / Film - L R Ls Rs C", "5.0 DTS Film", {L, R, Ls, Rs, C, end}, kSpeakerArr50, 20},
    {"5.1 DTS / Film - L R Ls Rs C LFE", "5.1 DTS Film", {L, R, Ls, Rs, C, LFE, end}, kSpeakerArr51, 21},
    {"5.0 Music - L R C Ls Rs", "5.0 Music", {L, R, C, Ls, Rs, end}, kSpeakerArr50, 20},
    {"5.1 Music - L R C LFE Ls Rs", "5.1 Music", {L, R, C, LFE, Ls, Rs, end}, kSpeakerArr51, 21},
    {"6.0 Dolby Surround EX - L C R Ls Cs Rs", "6.0 DS EX", {L, C, R, Ls, Cs, Rs, end}, kSpeakerArr60Cine, 69},
    {"6.1 Dolby Surround EX - L C R Ls Cs Rs LFE", "6.1 DS EX", {L, C, R, Ls, Cs, Rs, LFE, end}, kSpeakerArr61Cine,
     71},
    {"7.0 SDDS Film - L Lc C Rc R Ls Rs", "7.0 Film", {L, Lc, C, Rc, R, Ls, Rs, end}, kSpeakerArr70Cine, 73},
    {"7.1 SDDS Film - L Lc C Rc R Ls Rs LFE", "7.1 Film", {L, Lc, C, Rc, R, Ls, Rs, LFE, end}, kSpeakerArr71Cine, 75},
    {"7.0 SDDS Music - L C R Ls Rs L2 R2", "7.0 Music", {L, C, R, Ls, Rs, L2, R2, end}, kSpeakerArr70Music, 74},
    {"7.1 SDDS Music - L C R Ls Rs L2 R2 LFE", "7.1 Music", {L, C, R, Ls, Rs, L2, R2, LFE, end}, kSpeakerArr71Music,
     76},
    // The name lists Rs last; the ninth channel is the centre surround.
    {"8.1 Reserved - L C R Ls Rs L2 R2 LFE Rs", "8.1 Reserved", {L, C, R, Ls, Rs, L2, R2, LFE, Cs, end},
     kSpeakerArr81Music, 80},
    {"2.0 Stereo - L R", "LR", {L, R, end}, kSpeakerArrStereo, 61},
    {"2.0 Stereo - Ls Rs", "Ls Rs", {Ls, Rs, end}, kSpeakerArrStereoSurround, 62},
    {"2.0 Stereo - Lc Rc", "Lc Rc", {Lc, Rc, end}, kSpeakerArrStereoCenter, 63},
    {"2.0 Stereo - L2 R2", "L2 R2", {L2, R2, end}, kSpeakerArrStereoSide, 64},
    {"2.0 Stereo - C + LFE", "C + LFE", {C, LFE, end}, kSpeakerArrStereoCLfe, 65},
    {"3.1 Pro Logic w/o Center Alt. - L R LFE S", "LR LFE S", {L, R, LFE, Cs, end}, kSpeakerArr31Music, 66},
    {"4.1 Dolby Surround / Pro Logic Alt. - L R C LFE S", "LR C LFE S", {L, R, C, LFE, Cs, end}, kSpeakerArr41Cine,
     67},
    {"4.1 Quadraphonic + LFE Alt. - L R LFE Ls Rs", "LR LFE Ls Rs", {L, R, LFE, Ls, Rs, end}, kSpeakerArr41Music, 68},
    {"6.0 Film - L R C Ls Rs Cs", "6.0 Film", {L, R, C, Ls, Rs, Cs, end}, kSpeakerArr60Cine, 69},
    {"6.0 Music - L R Ls Rs L2 R2", "6.0 Music", {L, R, Ls, Rs, L2, R2, end}, kSpeakerArr60Music, 70},
    {"6.1 Film - L R C LFE Ls Rs Cs", "6.1 Film", {L, R, C, LFE, Ls, Rs, Cs, end}, kSpeakerArr61Cine, 71},
    {"6.1 Music - L R LFE Ls Rs L2 R2", "6.1 Music", {L, R, LFE, Ls, Rs, L2, R2, end}, kSpeakerArr61Music, 72},
    {"7.0 Film - L R C Ls Rs Lc Rc", "7.0 Film 2", {L, R, C, Ls, Rs, Lc, Rc, end}, kSpeakerArr70Cine, 73},
    {"7.0 Music - L R C Ls Rs L2 R2", "7.0 Music 2", {L, R, C, Ls, Rs, L2, R2, end}, kSpeakerArr70Music, 74},
    {"7.1 Film - L R C LFE Ls Rs Lc Rc", "7.1 Film 2", {L, R, C, LFE, Ls, Rs, Lc, Rc, end}, kSpeakerArr71Cine, 75},
    {"7.1 Music - L R C LFE Ls Rs L2 R2", "7.1 Music 2", {L, R, C, LFE, Ls, Rs, L2, R2, end}, kSpeakerArr71Music, 76},
    {"8.0 Film - L R C Ls Rs Lc Rc Cs", "8.0 Film", {L, R, C, Ls, Rs, Lc, Rc, Cs, end}, kSpeakerArr80Cine, 77},
    {"8.0 Music - L R C Ls Rs Cs L2 R2", "8.0 Music", {L, R, C, Ls, Rs, Cs, L2, R2, end}, kSpeakerArr80Music, 78},
    {"8.1 Film - L R C LFE Ls Rs Lc Rc Cs", "8.1 Film", {L, R, C, LFE, Ls, Rs, Lc, Rc, Cs, end}, kSpeakerArr81Cine, 79},
    {"8.1 Music - L R C LFE Ls Rs Cs L2 R2", "8.1 Music", {L, R, C, LFE, Ls, Rs, Cs, L2, R2, end}, kSpeakerArr81Music,
     80},
    {"10.1 VST compatibility", "10.1 VST", {L, R, C, LFE, Ls, Rs, Cs, L2, R2, Lc, Rc, end}, kSpeakerArrEmpty, none},
    {"6.0 Audio Units ITU - L R Ls Rs C Cs", "6.0 AU ITU", {L, R, Ls, Rs, C, Cs, end}, kSpeakerArrEmpty, none},
    {"7.0 Audio Units ITU - L R Ls Rs C L2 R2", "7.0 AU ITU", {L, R, Ls, Rs, C, L2, R2, end}, kSpeakerArrEmpty, none},
    {"7.0 Audio Units ITU Front - L R Ls Rs C Lc Rc", "7.0 AU ITU Front", {L, R, Ls, Rs, C, Lc, Rc, end},
     kSpeakerArrEmpty, none},
};
constexpr int32_t generic_count = info::last_generic_layout - info::first_generic_layout + 1;
static_assert(std::size(k_named) + generic_count == info::layout_count);

constexpr const char* k_generic_names[generic_count] = {
    "1 channel",   "2 channels",  "3 channels",  "4 channels",  "5 channels",  "6 channels",  "7 channels",
    "8 channels",  "9 channels",  "10 channels", "11 channels", "12 channels", "13 channels", "14 channels",
    "15 channels", "16 channels", "17 channels", "18 channels", "19 channels", "20 channels", "21 channels",
    "22 channels", "23 channels", "24 channels", "25 channels", "26 channels", "27 channels", "28 channels",
    "29 channels", "30 channels", "31 channels", "32 channels",
};

constexpr const char* k_position_names[info::position_count + 1] = {
    "L",       "R",       "C",       "LFE",     "Ls",      "Rs",      "L2",      "R2",      "Cs/S",
    "Lc",      "Rc",      "Ch. 1",   "Ch. 2",   "Ch. 3",   "Ch. 4",   "Ch. 5",   "Ch. 6",   "Ch. 7",
    "Ch. 8",   "Ch. 9",   "Ch. 10",  "Ch. 11",  "Ch. 12",  "Ch. 13",  "Ch. 14",  "Ch. 15",  "Ch. 16",
    "Ch. 17",  "Ch. 18",  "Ch. 19",  "Ch. 20",  "Ch. 21",  "Ch. 22",  "Ch. 23",  "Ch. 24",  "Ch. 25",
    "Ch. 26",  "Ch. 27",  "Ch. 28",  "Ch. 29",  "Ch. 30",  "Ch. 31",  "Ch. 32",  "L + R",
};

constexpr bool is_generic(int32_t id) { return id >= info::first_generic_layout && id <= info::last_generic_layout; }
constexpr bool in_table(int32_t id) { return id >= 0 && id < info::layout_count; }

// The named row of an id that is in the table and not generic.
constexpr const layout_row& named_row(int32_t id) {
    return k_named[id < info::first_generic_layout ? id : id - generic_count];
}

using speaker_row = std::array<int8_t, info::position_count>;
struct speaker_tables {
    std::array<speaker_row, info::layout_count> position_of_channel{};
    std::array<speaker_row, info::layout_count> channel_of_position{};
    std::array<int8_t, info::layout_count> channels{};
};

// Both tables from the channel orders, made once at compile time so that they are inverse to
// each other by construction.
constexpr speaker_tables make_tables() {
    speaker_tables t;
    for (int32_t id = 0; id < info::layout_count; ++id) {
        t.position_of_channel[id].fill(-1);
        t.channel_of_position[id].fill(-1);
        int32_t n = 0;
        if (is_generic(id)) {
            for (; n < id - info::first_generic_layout + 1; ++n) t.position_of_channel[id][n] = int8_t(info::pos_generic_1 + n);
        } else {
            for (; named_row(id).order[n] != end; ++n) t.position_of_channel[id][n] = named_row(id).order[n];
        }
        t.channels[id] = int8_t(n);
        for (int32_t c = 0; c < n; ++c) t.channel_of_position[id][t.position_of_channel[id][c]] = int8_t(c);
    }
    return t;
}
constexpr speaker_tables k_tables = make_tables();
static_assert(k_tables.channels[28] == 9 && k_tables.channels[60] == 32 && k_tables.channels[81] == 11);

constexpr int32_t k_layout_of_count[9] = {0, 1, 4, 14, 16, 22, 24, 25, 79};

// Layouts of the arrangement types 0..27.
constexpr int32_t k_layout_of_vst_type[] = {0,  1,  62, 63, 64, 65, 6,  8,  7,  66, 12, 14, 67, 68,
                                            20, 21, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80};
constexpr int32_t vst_type_count = int32_t(std::size(k_layout_of_vst_type));

// ---- speaker records of the arrangement types ------------------------------------------------

struct vst_speaker {
    int32_t type;
    const char* name;
};
constexpr vst_speaker M{kSpeakerM, "mono"}, SL{kSpeakerL, "left"}, SR{kSpeakerR, "right"}, SC{kSpeakerC, "center"},
    SLfe{kSpeakerLfe, "LFE"}, SLs{kSpeakerLs, "left surround"}, SRs{kSpeakerRs, "right surround"},
    SLc{kSpeakerLc, "left center"}, SRc{kSpeakerRc, "right center"}, SS{kSpeakerS, "surround"},
    SCs{kSpeakerCs, "center surround"}, SSl{kSpeakerSl, "side left"}, SSr{kSpeakerSr, "side right"};

struct vst_layout {
    int32_t count;
    vst_speaker speakers[9];
};
constexpr vst_layout k_vst_speakers[vst_type_count] = {
    {1, {M}},
    {2, {SL, SR}},
    {2, {SLs, SRs}},
    {2, {SLc, SRc}},
    {2, {SSl, SSr}},
    {2, {SC, SLfe}},
    {3, {SL, SR, SC}},
    {3, {SL, SR, SS}},
    {4, {SL, SR, SC, SLfe}},
    {4, {SL, SR, SLfe, SS}},
    {4, {SL, SR, SC, SS}},
    {4, {SL, SR, SLs, SRs}},
    {5, {SL, SR, SC, SLfe, SS}},
    {5, {SL, SR, SLfe, SLs, SRs}},
    {5, {SL, SR, SC, SLs, SRs}},
    {6, {SL, SR, SC, SLfe, SLs, SRs}},
    {6, {SL, SR, SC, SLs, SRs, SCs}},
    {6, {SL, SR, SLs, SRs, SSl, SSr}},
    {7, {SL, SR, SC, SLfe, SLs, SRs, SCs}},
    {7, {SL, SR, SLfe, SLs, SRs, SSl, SSr}},
    {7, {SL, SR, SC, SLs, SRs, SLc, SRc}},
    {7, {SL, SR, SC, SLs, SRs, SSl, SSr}},
    {8, {SL, SR, SC, SLfe, SLs, SRs, SLc, SRc}},
    {8, {SL, SR, SC, SLfe, SLs, SRs, SSl, SSr}},
    {8, {SL, SR, SC, SLs, SRs, SLc, SRc, SCs}},
    {8, {SL, SR, SC, SLs, SRs, SCs, SSl, SSr}},
    {9, {SL, SR, SC, SLfe, SLs, SRs, SLc, SRc, SCs}},
    {9, {SL, SR, SC, SLfe, SLs, SRs, SCs, SSl, SSr}},
};

} // namespace

int32_t audio_channel_info::channels_of_layout(int32_t layout_id) noexcept {
    return in_table(layout_id) ? k_tables.channels[layout_id] : 0;
}

audio_channel_info::audio_channel_info(int32_t layout_id) noexcept
    : layout_id_(layout_id), channel_count_(channels_of_layout(layout_id)) {}

audio_channel_info audio_channel_info::from_channel_count(int32_t channels) noexcept {
    if (channels < 1 || channels > 9) return audio_channel_info(-1, 0);
    return audio_channel_info(k_layout_of_count[channels - 1]);
}

const char* audio_channel_info::long_name(int32_t layout_id) noexcept {
    if (!in_table(layout_id)) return "";
    return is_generic(layout_id) ? k_generic_names[layout_id - first_generic_layout] : named_row(layout_id).long_name;
}

const char* audio_channel_info::short_name(int32_t layout_id) noexcept {
    if (!in_table(layout_id)) return "";
    return is_generic(layout_id) ? k_generic_names[layout_id - first_generic_layout] : named_row(layout_id).short_name;
}

const char* audio_channel_info::position_name(int32_t position) noexcept {
    return position >= 0 && position <= position_count ? k_position_names[position] : "";
}

int32_t audio_channel_info::position_of_channel(int32_t layout_id, int32_t channel) noexcept {
    if (!in_table(layout_id) || channel < 0 || channel >= position_count) return -1;
    return k_tables.position_of_channel[layout_id][channel];
}

int32_t audio_channel_info::channel_of_position(int32_t layout_id, int32_t position) noexcept {
    if (!in_table(layout_id) || position < 0 || position >= position_count) return -1;
    return k_tables.channel_of_position[layout_id][position];
}

int32_t audio_channel_info::vst_arrangement_of(int32_t layout_id) noexcept {
    if (!in_table(layout_id) || is_generic(layout_id)) return kSpeakerArrEmpty;
    return named_row(layout_id).vst_type;
}

int32_t audio_channel_info::hosted_layout_of(int32_t layout_id) noexcept {
    if (!in_table(layout_id) || is_generic(layout_id)) return none;
    return named_row(layout_id).hosted;
}

audio_channel_info audio_channel_info::layout_of_vst_arrangement(int32_t type) noexcept {
    if (type < 0 || type >= vst_type_count) return audio_channel_info(-1, 0);
    return audio_channel_info(k_layout_of_vst_type[type]);
}

bool build_vst_arrangement(int32_t type, VstSpeakerArrangement* record, int32_t speaker_room) noexcept {
    if (record == nullptr || type < 0 || type >= vst_type_count) return false;
    const vst_layout& layout = k_vst_speakers[type];
    if (layout.count > speaker_room) return false;
    record->type = type;
    record->numChannels = layout.count;
    // The speaker array runs on past its declared eight in the caller's block.
    VstSpeakerProperties* speakers = &record->speakers[0];
    for (int32_t i = 0; i < layout.count; ++i) {
        VstSpeakerProperties& s = speakers[i];
        std::memset(&s, 0, sizeof s);
        s.type = layout.speakers[i].type;
        std::strncpy(s.name, layout.speakers[i].name, sizeof s.name - 1);
    }
    return true;
}

} // namespace dsp::sampler
