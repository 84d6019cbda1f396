/*
 * The VST 2.4 binary interface between a host and a plug-in: records, opcode numbers and flags,
 * written out for x86-64 Linux with natural alignment, the layout real Linux hosts use. Plain C,
 * so the C compiler checks the layout too. Only what our plug-in and our host side use.
 */
#ifndef OBERLUNE_PLATFORM_VST_INTERFACE_H
#define OBERLUNE_PLATFORM_VST_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VST_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define VST_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* Four characters packed big-endian first, as the interface writes its magic words. */
#define VST_FOUR_CC(a, b, c, d) \
    ((int32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

enum {
    kVstVersion = 2400,
    kEffectMagic = VST_FOUR_CC('V', 's', 't', 'P')
};

typedef struct AEffect AEffect;

/* Answers are pointer-wide everywhere (a pointer may travel through them). */
typedef intptr_t (*audioMasterCallback)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt);
typedef intptr_t (*AEffectDispatcherProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt);
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
typedef void (*AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
typedef void (*AEffectSetParameterProc)(AEffect* effect, int32_t index, float parameter);
typedef float (*AEffectGetParameterProc)(AEffect* effect, int32_t index);

/* The entry every plug-in exports ("VSTPluginMain", older ones "main"). */
typedef AEffect* (*VstPluginMainProc)(audioMasterCallback master);

struct AEffect {
    int32_t magic; /* kEffectMagic */
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; /* the accumulating entry of old plug-ins */
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1; /* host's word */
    intptr_t resvd2; /* host's word */
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object; /* plug-in's word */
    void* user;
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

/* AEffect flags. */
enum {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

/* Dispatcher opcodes (host to plug-in). */
enum {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetVstVersion = 58,
    effEditKeyDown = 59, /* index: character, value: virtual key, opt: modifiers; answers 1 when used */
    effEditKeyUp = 60,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77
};

/* The mouse wheel as hosts send it to an editor: effVendorSpecific with this index and value,
   the distance in opt. */
enum {
    kVstWheelVendor = VST_FOUR_CC('s', 't', 'C', 'A'),
    kVstWheelRequest = VST_FOUR_CC('W', 'h', 'e', 'e')
};

/* Callback opcodes (plug-in to host). */
enum {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49
};

/* Text lengths without the terminating zero. */
enum {
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8
};

/* Answers of effGetPlugCategory. */
enum {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11
};

/* Editor rectangle, in pixels. */
typedef struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} ERect;

/* A key as the host hands it to the editor: the character (0 when the key has none), a virtual
 * key code for keys without a character, and the modifier bits. */
typedef struct VstKeyCode {
    int32_t character;
    unsigned char virt;     /* VstVirtualKey */
    unsigned char modifier; /* VstModifierKey bits */
} VstKeyCode;

/* Virtual key codes of VstKeyCode.virt (the ones we read). */
enum {
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_SPACE = 7,
    VKEY_END = 9,
    VKEY_HOME = 10,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_PAGEUP = 15,
    VKEY_PAGEDOWN = 16,
    VKEY_ENTER = 19,
    VKEY_DELETE = 22
};

/* Modifier bits of VstKeyCode.modifier. */
enum {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3
};

/* Transport and musical position. */
typedef struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
} VstTimeInfo;

// What audioMasterGetCurrentProcessLevel answers.
enum VstProcessLevels {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4
};

enum {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

/* Events: every event starts with type, byteSize, deltaFrames and flags. */
enum {
    kVstMidiType = 1,
    kVstSysExType = 6
};

enum {
    kVstMidiEventIsRealtime = 1
};

typedef struct VstEvent {
    int32_t type;
    int32_t byteSize; /* size of the event minus the first two words */
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
} VstEvent;

typedef struct VstMidiEvent {
    int32_t type; /* kVstMidiType */
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4]; /* one to three bytes, the rest zero */
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
} VstMidiEvent;

/* The list handed over with effProcessEvents and audioMasterProcessEvents; the pointer array is
   as long as numEvents needs, two is only the declared size. */
typedef struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
} VstEvents;

/* The event pointers of a list, as long as numEvents needs: reach them through this pointer to
   the first slot, never by indexing the declared two-slot array past its end. */
static inline VstEvent** VstEventSlots(VstEvents* list) { return &list->events[0]; }

/* Input and output pins. */
enum {
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

typedef struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
} VstPinProperties;

/* Speaker arrangements. */
enum {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28,
    kNumSpeakerArr = 29
};

/* Speaker types of one speaker record. */
enum {
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    kSpeakerCs = kSpeakerS,
    kSpeakerSl = 10,
    kSpeakerSr = 11
};

typedef struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    int32_t type;
    char future[28];
} VstSpeakerProperties;

/* The speaker array is as long as numChannels needs; eight is only the declared size. */
typedef struct VstSpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

/* Program (FXP) and bank (FXB) files and chunks. Every number in them is big-endian on disk,
   so readers and writers go through the byte offsets below, never through these records. */
enum {
    cMagic = VST_FOUR_CC('C', 'c', 'n', 'K'),
    fMagic = VST_FOUR_CC('F', 'x', 'C', 'k'),
    bankMagic = VST_FOUR_CC('F', 'x', 'B', 'k'),
    chunkPresetMagic = VST_FOUR_CC('F', 'P', 'C', 'h'),
    chunkBankMagic = VST_FOUR_CC('F', 'B', 'C', 'h')
};

typedef struct fxProgram {
    int32_t chunkMagic; /* cMagic */
    int32_t byteSize; /* size of the rest, from fxMagic on */
    int32_t fxMagic; /* fMagic or chunkPresetMagic */
    int32_t version;
    int32_t fxID;
    int32_t fxVersion;
    int32_t numParams;
    char prgName[28];
    union {
        float params[1]; /* numParams values */
        struct {
            int32_t size;
            char chunk[1];
        } data;
    } content;
} fxProgram;

typedef struct fxBank {
    int32_t chunkMagic; /* cMagic */
    int32_t byteSize;
    int32_t fxMagic; /* bankMagic or chunkBankMagic */
    int32_t version;
    int32_t fxID;
    int32_t fxVersion;
    int32_t numPrograms;
    int32_t currentProgram;
    char future[124];
    union {
        fxProgram programs[1]; /* numPrograms programs */
        struct {
            int32_t size;
            char chunk[1];
        } data;
    } content;
} fxBank;

enum {
    kFxProgramHeaderSize = 56, /* offset of the parameters or the chunk size */
    kFxBankHeaderSize = 156 /* offset of the first program or the chunk size */
};

/* The layout real hosts were built with (x86-64, LP64, natural alignment). */
VST_STATIC_ASSERT(sizeof(void*) == 8, "the interface layout below is the 64-bit one");
VST_STATIC_ASSERT(sizeof(AEffect) == 192, "AEffect size");
VST_STATIC_ASSERT(offsetof(AEffect, dispatcher) == 8, "AEffect.dispatcher");
VST_STATIC_ASSERT(offsetof(AEffect, process) == 16, "AEffect.process");
VST_STATIC_ASSERT(offsetof(AEffect, setParameter) == 24, "AEffect.setParameter");
VST_STATIC_ASSERT(offsetof(AEffect, getParameter) == 32, "AEffect.getParameter");
VST_STATIC_ASSERT(offsetof(AEffect, numPrograms) == 40, "AEffect.numPrograms");
VST_STATIC_ASSERT(offsetof(AEffect, numParams) == 44, "AEffect.numParams");
VST_STATIC_ASSERT(offsetof(AEffect, numInputs) == 48, "AEffect.numInputs");
VST_STATIC_ASSERT(offsetof(AEffect, numOutputs) == 52, "AEffect.numOutputs");
VST_STATIC_ASSERT(offsetof(AEffect, flags) == 56, "AEffect.flags");
VST_STATIC_ASSERT(offsetof(AEffect, resvd1) == 64, "AEffect.resvd1");
VST_STATIC_ASSERT(offsetof(AEffect, resvd2) == 72, "AEffect.resvd2");
VST_STATIC_ASSERT(offsetof(AEffect, initialDelay) == 80, "AEffect.initialDelay");
VST_STATIC_ASSERT(offsetof(AEffect, ioRatio) == 92, "AEffect.ioRatio");
VST_STATIC_ASSERT(offsetof(AEffect, object) == 96, "AEffect.object");
VST_STATIC_ASSERT(offsetof(AEffect, user) == 104, "AEffect.user");
VST_STATIC_ASSERT(offsetof(AEffect, uniqueID) == 112, "AEffect.uniqueID");
VST_STATIC_ASSERT(offsetof(AEffect, version) == 116, "AEffect.version");
VST_STATIC_ASSERT(offsetof(AEffect, processReplacing) == 120, "AEffect.processReplacing");
VST_STATIC_ASSERT(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect.processDoubleReplacing");
VST_STATIC_ASSERT(offsetof(AEffect, future) == 136, "AEffect.future");

VST_STATIC_ASSERT(sizeof(ERect) == 8, "ERect size");
VST_STATIC_ASSERT(offsetof(ERect, right) == 6, "ERect.right");

VST_STATIC_ASSERT(sizeof(VstKeyCode) == 8, "VstKeyCode size");
VST_STATIC_ASSERT(offsetof(VstKeyCode, virt) == 4, "VstKeyCode.virt");
VST_STATIC_ASSERT(offsetof(VstKeyCode, modifier) == 5, "VstKeyCode.modifier");

VST_STATIC_ASSERT(sizeof(VstTimeInfo) == 88, "VstTimeInfo size");
VST_STATIC_ASSERT(offsetof(VstTimeInfo, tempo) == 32, "VstTimeInfo.tempo");
VST_STATIC_ASSERT(offsetof(VstTimeInfo, cycleEndPos) == 56, "VstTimeInfo.cycleEndPos");
VST_STATIC_ASSERT(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo.timeSigNumerator");
VST_STATIC_ASSERT(offsetof(VstTimeInfo, samplesToNextClock) == 80, "VstTimeInfo.samplesToNextClock");
VST_STATIC_ASSERT(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo.flags");

VST_STATIC_ASSERT(sizeof(VstEvent) == 32, "VstEvent size");
VST_STATIC_ASSERT(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");
VST_STATIC_ASSERT(offsetof(VstMidiEvent, deltaFrames) == 8, "VstMidiEvent.deltaFrames");
VST_STATIC_ASSERT(offsetof(VstMidiEvent, noteLength) == 16, "VstMidiEvent.noteLength");
VST_STATIC_ASSERT(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent.midiData");
VST_STATIC_ASSERT(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent.detune");
VST_STATIC_ASSERT(offsetof(VstMidiEvent, reserved2) == 31, "VstMidiEvent.reserved2");
VST_STATIC_ASSERT(sizeof(VstEvents) == 32, "VstEvents size");
VST_STATIC_ASSERT(offsetof(VstEvents, reserved) == 8, "VstEvents.reserved");
VST_STATIC_ASSERT(offsetof(VstEvents, events) == 16, "VstEvents.events");

VST_STATIC_ASSERT(sizeof(VstPinProperties) == 128, "VstPinProperties size");
VST_STATIC_ASSERT(offsetof(VstPinProperties, flags) == 64, "VstPinProperties.flags");
VST_STATIC_ASSERT(offsetof(VstPinProperties, arrangementType) == 68, "VstPinProperties.arrangementType");
VST_STATIC_ASSERT(offsetof(VstPinProperties, shortLabel) == 72, "VstPinProperties.shortLabel");
VST_STATIC_ASSERT(offsetof(VstPinProperties, future) == 80, "VstPinProperties.future");

VST_STATIC_ASSERT(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties size");
VST_STATIC_ASSERT(offsetof(VstSpeakerProperties, name) == 16, "VstSpeakerProperties.name");
VST_STATIC_ASSERT(offsetof(VstSpeakerProperties, type) == 80, "VstSpeakerProperties.type");
VST_STATIC_ASSERT(sizeof(VstSpeakerArrangement) == 904, "VstSpeakerArrangement size");
VST_STATIC_ASSERT(offsetof(VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement.speakers");

VST_STATIC_ASSERT(offsetof(fxProgram, prgName) == 28, "fxProgram.prgName");
VST_STATIC_ASSERT(offsetof(fxProgram, content) == kFxProgramHeaderSize, "fxProgram.content");
VST_STATIC_ASSERT(offsetof(fxBank, currentProgram) == 28, "fxBank.currentProgram");
VST_STATIC_ASSERT(offsetof(fxBank, future) == 32, "fxBank.future");
VST_STATIC_ASSERT(offsetof(fxBank, content) == kFxBankHeaderSize, "fxBank.content");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* OBERLUNE_PLATFORM_VST_INTERFACE_H */
