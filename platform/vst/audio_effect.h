#pragma once
// The plug-in side of the VST 2.4 interface: the base every plug-in object derives from. It owns
// the AEffect the host holds, turns the host's dispatcher calls into virtual operations with
// plain answers, and wraps the calls back to the host. The host ends an instance with effClose,
// after which the object deletes itself.
//
// A host calls from several threads, and may send effClose while another of its threads is
// still inside the instance (in a load, a state restore, a block). Every entry of the AEffect
// counts the call while it runs. effClose tells long work to end early (closing), lets the
// editor's work finish (which may take the host's next idle call), refuses the calls that
// arrive from then on, waits for those still running, and only then lets the instance go:
// nothing a call uses is freed under it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "vst/vst_interface.h"

namespace platform::vst {

class effect_editor;

class audio_effect {
public:
    audio_effect(audioMasterCallback master, int32_t num_programs, int32_t num_params);
    virtual ~audio_effect();
    audio_effect(const audio_effect&) = delete;
    audio_effect& operator=(const audio_effect&) = delete;

    AEffect* getAeffect() noexcept { return &effect_; }
    // The object behind an AEffect made by this class, or none.
    static audio_effect* from_effect(AEffect* effect) noexcept;

    // Set-up, for the derived constructor.
    void setUniqueID(int32_t id) noexcept { effect_.uniqueID = id; }
    void setVersion(int32_t version) noexcept { effect_.version = version; }
    void setNumInputs(int32_t count) noexcept { effect_.numInputs = count; }
    void setNumOutputs(int32_t count) noexcept { effect_.numOutputs = count; }
    void setInitialDelay(int32_t frames) noexcept { effect_.initialDelay = frames; }
    void isSynth(bool state) noexcept { set_flag(effFlagsIsSynth, state); }
    void canProcessReplacing(bool state) noexcept { set_flag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state) noexcept { set_flag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state) noexcept { set_flag(effFlagsProgramChunks, state); }
    // Takes the editor over (it is deleted with the plug-in) and announces it to the host.
    void setEditor(std::unique_ptr<effect_editor> editor) noexcept;
    effect_editor* getEditor() const noexcept { return editor_.get(); }

    float getSampleRate() const noexcept { return sample_rate_; }
    int32_t getBlockSize() const noexcept { return block_size_; }
    int32_t getNumPrograms() const noexcept { return effect_.numPrograms; }
    int32_t getNumParams() const noexcept { return effect_.numParams; }

    // Calls to the host; each answers 0 when the host gave no callback.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    int32_t getMasterVersion();
    // The host's kVstProcessLevel... for the running call; 0 where it does not say.
    int32_t getCurrentProcessLevel() { return static_cast<int32_t>(callHost(audioMasterGetCurrentProcessLevel)); }
    VstTimeInfo* getTimeInfo(int32_t filter);
    // Sets the parameter here and tells the host, which records it as automation.
    void setParameterAutomated(int32_t index, float value);
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);
    // Every audioMasterBeginEdit, audioMasterAutomate and audioMasterEndEdit goes through here:
    // the host at once, unless a plug-in whose host takes them only on its audio thread hands
    // them over. True when taken.
    virtual bool tell_host_of_edit(int32_t opcode, int32_t index, float value);
    bool sizeWindow(int32_t width, int32_t height);
    bool ioChanged();
    bool updateDisplay();
    bool sendVstEventsToHost(VstEvents* events);
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);

    // One host call inside the instance, for as long as it runs (the AEffect's entries make
    // them). Not admitted once effClose refuses calls: the entry then answers as for no
    // plug-in (0, a silent block).
    class call_scope {
    public:
        explicit call_scope(audio_effect& effect) noexcept;
        ~call_scope();
        call_scope(const call_scope&) = delete;
        call_scope& operator=(const call_scope&) = delete;
        bool admitted() const noexcept { return admitted_; }
        // The admitted calls into the effect that the calling thread is inside: its own, and
        // where it runs the editor's work now, the work's.
        static int32_t on_this_thread(const audio_effect& effect) noexcept;

    private:
        audio_effect& effect_;
        bool admitted_ = false;
        const call_scope* outer_ = nullptr;
    };
    // The host's calls inside the instance now.
    int32_t calls_in_flight() const noexcept { return calls_.load(std::memory_order_acquire); }
    // Raised when effClose begins (a second effClose is refused). Long work (a load of many
    // samples) reads it to end early; its result goes nowhere.
    const std::atomic<bool>& closing() const noexcept { return closing_; }
    // From then on every call that arrives is refused.
    bool refuses_calls() const noexcept { return refusing_.load(std::memory_order_acquire); }

    // Every dispatcher opcode ends here; the operations below give the answers.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sample_rate_ = rate; }
    virtual void setBlockSize(int32_t frames) { block_size_ = frames; }

    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, int32_t /*frames*/) {}
    // The accumulating entry of hosts older than 2.4; a 2.4 plug-in need not mix.
    virtual void process(float** /*inputs*/, float** /*outputs*/, int32_t /*frames*/) {}
    virtual int32_t processEvents(VstEvents* /*events*/) { return 0; }

    virtual void setProgram(int32_t program) { current_program_ = program; }
    virtual int32_t getProgram() { return current_program_; }
    virtual void setProgramName(const char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual bool getProgramNameIndexed(int32_t /*category*/, int32_t /*index*/, char* /*name*/) { return false; }

    virtual void setParameter(int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(int32_t /*index*/) { return 0.0f; }
    virtual void getParameterLabel(int32_t /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(int32_t /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(int32_t /*index*/, char* text) { *text = 0; }
    virtual bool canParameterBeAutomated(int32_t /*index*/) { return true; }
    virtual bool string2parameter(int32_t /*index*/, char* /*text*/) { return false; }

    // The chunk stays owned by the plug-in until the next call.
    virtual int32_t getChunk(void** /*data*/, bool /*is_preset*/) { return 0; }
    // size is the host's byte count as it came, 1 or more (a 64-bit host may pass 2^31 or more).
    virtual int32_t setChunk(void* /*data*/, intptr_t /*size*/, bool /*is_preset*/) { return 0; }

    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(const char* /*text*/) { return 0; }
    virtual int32_t getPlugCategory();
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t getTailSize() { return 0; }
    virtual bool setBypass(bool /*on*/) { return false; }
    virtual bool getInputProperties(int32_t /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(int32_t /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/) {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** /*input*/, VstSpeakerArrangement** /*output*/) {
        return false;
    }
    virtual intptr_t vendorSpecific(int32_t /*index*/, intptr_t /*value*/, void* /*ptr*/, float /*opt*/) { return 0; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }

protected:
    void set_flag(int32_t flag, bool state) noexcept;
    // effClose, on the thread that sends it, once the editor's work is done: no call is
    // admitted from now on, and only this thread still calls the host.
    void refuse_calls() noexcept;
    // Until no call of another thread is inside the instance: those already admitted run to
    // their end (closing tells the long ones to hurry).
    void wait_for_other_calls() noexcept;

    audioMasterCallback master_;
    std::unique_ptr<effect_editor> editor_;
    float sample_rate_ = 44100.0f;
    int32_t block_size_ = 1024;
    int32_t current_program_ = 0;
    AEffect effect_{};

private:
    std::atomic<int32_t> calls_{0};
    std::atomic<bool> closing_{false};
    std::atomic<bool> refusing_{false};
    // The thread that sent effClose: the one whose calls to the host still go out.
    std::atomic<std::thread::id> closing_thread_{};
    // effClose has ended the instance: the last call of the closing thread to leave deletes it.
    bool closed_ = false;
};

} // namespace platform::vst
