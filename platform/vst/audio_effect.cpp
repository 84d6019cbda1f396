#include "vst/audio_effect.h"

#include <chrono>
#include <cstring>

#include "sys/execution.h"
#include "vst/effect_editor.h"

namespace platform::vst {

namespace {

// The innermost admitted call into any instance of each execution (a thread, or the editor's
// work on its own stack); each links to the one it is nested in (a host that calls the plug-in
// from inside a call to the host). A call the host makes inside the work's own call to it
// stays the work's while the work waits for a question, and ends wherever the work is resumed.
const sys::execution_local<const audio_effect::call_scope>& innermost_calls() {
    static const sys::execution_local<const audio_effect::call_scope> slot;
    return slot;
}

// Nothing may unwind into the host: its frames know no C++ exceptions. The derived plug-in
// reports its own errors; whatever still arrives here ends as the answer 0 or a silent block.
intptr_t dispatch_entry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    audio_effect* effect = audio_effect::from_effect(e);
    if (!effect) return 0;
    const audio_effect::call_scope call(*effect);
    if (!call.admitted()) return 0;
    try {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

template <class Sample>
void silence(AEffect* e, Sample** outputs, int32_t frames) noexcept {
    if (!outputs || frames <= 0) return;
    for (int32_t c = 0; c < e->numOutputs; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, sizeof(Sample) * static_cast<size_t>(frames));
}

void process_entry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    audio_effect* effect = audio_effect::from_effect(e);
    if (!effect) return;
    // The accumulating entry adds nothing while the instance closes.
    const audio_effect::call_scope call(*effect);
    if (!call.admitted()) return;
    try {
        effect->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void process_replacing_entry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    audio_effect* effect = audio_effect::from_effect(e);
    if (!effect) return;
    const audio_effect::call_scope call(*effect);
    if (!call.admitted()) return silence(e, outputs, frames);
    try {
        effect->processReplacing(inputs, outputs, frames);
    } catch (...) {
        silence(e, outputs, frames);
    }
}

void process_double_entry(AEffect* e, double** inputs, double** outputs, int32_t frames) {
    audio_effect* effect = audio_effect::from_effect(e);
    if (!effect) return;
    const audio_effect::call_scope call(*effect);
    if (!call.admitted()) return silence(e, outputs, frames);
    try {
        effect->processDoubleReplacing(inputs, outputs, frames);
    } catch (...) {
        silence(e, outputs, frames);
    }
}

void set_parameter_entry(AEffect* e, int32_t index, float value) {
    audio_effect* effect = audio_effect::from_effect(e);
    if (!effect || index < 0 || index >= e->numParams) return;
    const audio_effect::call_scope call(*effect);
    if (!call.admitted()) return;
    try {
        effect->setParameter(index, value);
    } catch (...) {
    }
}

float get_parameter_entry(AEffect* e, int32_t index) {
    audio_effect* effect = audio_effect::from_effect(e);
    if (!effect || index < 0 || index >= e->numParams) return 0.0f;
    const audio_effect::call_scope call(*effect);
    if (!call.admitted()) return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

// The host's calls that replace the program, the state or the engine's set-up.
bool changes_what_the_editor_holds(int32_t opcode) noexcept {
    switch (opcode) {
    case effSetProgram:
    case effSetProgramName:
    case effSetChunk:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effSetSpeakerArrangement:
    case effSetBypass: return true;
    default: return false;
    }
}

} // namespace

audio_effect::audio_effect(audioMasterCallback master, int32_t num_programs, int32_t num_params)
    : master_(master) {
    effect_.magic = kEffectMagic;
    effect_.dispatcher = &dispatch_entry;
    effect_.process = &process_entry;
    effect_.setParameter = &set_parameter_entry;
    effect_.getParameter = &get_parameter_entry;
    effect_.processReplacing = &process_replacing_entry;
    effect_.processDoubleReplacing = &process_double_entry;
    effect_.numPrograms = num_programs;
    effect_.numParams = num_params;
    effect_.numInputs = 1;
    effect_.numOutputs = 2;
    effect_.ioRatio = 1.0f;
    effect_.object = this;
    effect_.version = 1;
}

audio_effect::~audio_effect() {
    // A call that arrived while effClose ran is refused within a few instructions, but it
    // counted itself: the memory it reads goes only once it has left.
    while (calls_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

// ---- calls in flight -------------------------------------------------------------------------

audio_effect::call_scope::call_scope(audio_effect& effect) noexcept : effect_(effect) {
    // Counted before the look at refusing_, and effClose raises refusing_ before it counts the
    // calls (both sequentially consistent): either effClose waits for this call, or this call
    // sees that the instance closes.
    effect_.calls_.fetch_add(1, std::memory_order_seq_cst);
    if (effect_.refusing_.load(std::memory_order_seq_cst)) {
        effect_.calls_.fetch_sub(1, std::memory_order_seq_cst);
        return;
    }
    admitted_ = true;
    outer_ = innermost_calls().get();
    innermost_calls().set(this);
}

audio_effect::call_scope::~call_scope() {
    if (!admitted_) return;
    innermost_calls().set(outer_);
    // Read before the count goes down: once it has, effClose on another thread may free the
    // instance. Only the closing thread sets it, after every other thread's call has left.
    const bool closed = effect_.closed_;
    effect_.calls_.fetch_sub(1, std::memory_order_seq_cst);
    if (closed && on_this_thread(effect_) == 0) delete &effect_;
}

int32_t audio_effect::call_scope::on_this_thread(const audio_effect& effect) noexcept {
    int32_t count = 0;
    // The work's own calls, then those of the thread (or work) that runs it.
    for (const sys::execution* in = &sys::current_execution(); in != nullptr; in = in->beneath)
        for (const call_scope* call = innermost_calls().get_in(*in); call != nullptr; call = call->outer_)
            if (&call->effect_ == &effect) ++count;
    return count;
}

void audio_effect::refuse_calls() noexcept {
    closing_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    refusing_.store(true, std::memory_order_seq_cst);
}

void audio_effect::wait_for_other_calls() noexcept {
    const int32_t own = call_scope::on_this_thread(*this);
    // A call still running is a load or a block: the close waits for it, it never spins.
    while (calls_.load(std::memory_order_seq_cst) > own) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

audio_effect* audio_effect::from_effect(AEffect* effect) noexcept {
    // Only AEffects this class made carry our dispatcher; anything else is not ours to cast.
    if (!effect || effect->magic != kEffectMagic || effect->dispatcher != &dispatch_entry) return nullptr;
    return static_cast<audio_effect*>(effect->object);
}

void audio_effect::set_flag(int32_t flag, bool state) noexcept {
    if (state)
        effect_.flags |= flag;
    else
        effect_.flags &= ~flag;
}

void audio_effect::setEditor(std::unique_ptr<effect_editor> editor) noexcept {
    editor_ = std::move(editor);
    set_flag(effFlagsHasEditor, editor_ != nullptr);
}

intptr_t audio_effect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!master_) return 0;
    // While effClose waits for the calls still running, none of them waits in the host (for a
    // lock the closing thread may hold): only the closing thread still calls it.
    if (refusing_.load(std::memory_order_acquire) &&
        closing_thread_.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return 0;
    return master_(&effect_, opcode, index, value, ptr, opt);
}

int32_t audio_effect::getMasterVersion() {
    const intptr_t version = callHost(audioMasterVersion);
    // Hosts that do not answer are from before version 2.
    return version ? static_cast<int32_t>(version) : 1;
}

VstTimeInfo* audio_effect::getTimeInfo(int32_t filter) {
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

void audio_effect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    tell_host_of_edit(audioMasterAutomate, index, value);
}

bool audio_effect::beginEdit(int32_t index) { return tell_host_of_edit(audioMasterBeginEdit, index, 0.0f); }
bool audio_effect::endEdit(int32_t index) { return tell_host_of_edit(audioMasterEndEdit, index, 0.0f); }
bool audio_effect::tell_host_of_edit(int32_t opcode, int32_t index, float value) {
    return callHost(opcode, index, 0, nullptr, value) != 0;
}
bool audio_effect::sizeWindow(int32_t width, int32_t height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}
bool audio_effect::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
bool audio_effect::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool audio_effect::sendVstEventsToHost(VstEvents* events) {
    return callHost(audioMasterProcessEvents, 0, 0, events) != 0;
}
bool audio_effect::getHostVendorString(char* text) {
    *text = 0;
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}
bool audio_effect::getHostProductString(char* text) {
    *text = 0;
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

int32_t audio_effect::getPlugCategory() {
    return (effect_.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

intptr_t audio_effect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    auto text = [ptr] { return static_cast<char*>(ptr); };
    // A call that replaces what the editor's waiting work may hold ends its question first.
    if (editor_ && changes_what_the_editor_holds(opcode)) editor_->settle();
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        // From whatever thread: long work ends early, an open question ends and the editor's
        // work finishes (the host's next idle may be the one to finish it), then the calls that
        // arrive are refused and those still running end before the instance goes.
        // A second effClose (from another thread meanwhile) would wait for this one for ever.
        if (closing_.exchange(true, std::memory_order_acq_rel)) return 0;
        if (editor_) editor_->host_release();
        refuse_calls();
        wait_for_other_calls();
        close();
        // The host lets go of the AEffect with this call: the instance ends with it, once this
        // thread has left every call it is inside (at once when it called in directly).
        if (call_scope::on_this_thread(*this) == 0) {
            delete this;
            return 1;
        }
        closed_ = true;
        return 1;
    case effSetProgram:
        if (value >= 0 && value < effect_.numPrograms) setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr) setProgramName(text());
        return 0;
    case effGetProgramName:
        if (ptr) getProgramName(text());
        return 0;
    case effGetParamLabel:
        if (ptr) getParameterLabel(index, text());
        return 0;
    case effGetParamDisplay:
        if (ptr) getParameterDisplay(index, text());
        return 0;
    case effGetParamName:
        if (ptr) getParameterName(index, text());
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        return editor_ && ptr ? editor_->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
        return editor_ ? editor_->host_open(ptr) : 0;
    case effEditClose:
        if (editor_) editor_->host_close();
        return 0;
    case effEditIdle:
        if (editor_) editor_->host_idle();
        return 0;
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor_) return 0;
        // The modifiers travel as a float: anything outside a byte (or NaN) carries none.
        const unsigned char modifiers = opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
        VstKeyCode key{index, static_cast<unsigned char>(value), modifiers};
        return editor_->host_key(key, opcode == effEditKeyDown) ? 1 : 0;
    }
    case effGetChunk:
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // The count stays whole: cut to 32 bits, 2^32 + n would read as n bytes.
        return ptr && value > 0 ? setChunk(ptr, value, index != 0) : 0;
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index);
    case effString2Parameter:
        return ptr ? string2parameter(index, text()) : 0;
    case effGetProgramNameIndexed:
        return ptr ? getProgramNameIndexed(static_cast<int32_t>(value), index, text()) : 0;
    case effGetInputProperties:
        return ptr ? getInputProperties(index, static_cast<VstPinProperties*>(ptr)) : 0;
    case effGetOutputProperties:
        return ptr ? getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr));
    case effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr));
    case effSetBypass:
        return setBypass(value != 0);
    case effGetEffectName:
        return ptr ? getEffectName(text()) : 0;
    case effGetVendorString:
        return ptr ? getVendorString(text()) : 0;
    case effGetProductString:
        return ptr ? getProductString(text()) : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return ptr ? canDo(text()) : 0;
    case effGetTailSize:
        return getTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    default:
        return 0;
    }
}

} // namespace platform::vst
