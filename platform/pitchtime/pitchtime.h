#pragma once
/* Our pitch-synchronous overlap-add kit: pitch marks, their analysis and the synthesis that
   changes pitch and length independently. A plain C interface so the kit stays a replaceable
   platform layer; pitch_marks.h, analysis.h and synthesis.h put one C++ class over each part.

   Frames are counted per channel; channel data is one float array per channel. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /* Longest period (and so the widest half grain) in frames. The synthesis sizes its
       buffers by it; the analysis never writes a longer one. */
    PITCHTIME_MAX_PERIOD = 2048,
    /* Shortest spacing of two marks in frames. */
    PITCHTIME_MIN_PERIOD = 8
};

/* Status codes: 0 is success, every failure is negative. */
enum {
    PITCHTIME_OK = 0,
    PITCHTIME_ERROR_ARGUMENT = -1,      /* null pointer, negative count, bad rate or channels */
    PITCHTIME_ERROR_MEMORY = -2,        /* could not allocate (never on the synthesis path) */
    PITCHTIME_ERROR_INVALID_MARKS = -3, /* marks out of order, out of range or not finite */
    PITCHTIME_ERROR_NO_REQUEST = -4,    /* synthesis process without a preceding request */
    PITCHTIME_ERROR_SHORT_INPUT = -5,   /* fewer input frames than requested; zeros stood in */
    PITCHTIME_ERROR_FINISHED = -6       /* analysis already finished */
};

/* One pitch mark: an epoch of the signal (a period start for voiced sound, a fixed-step
   position for unvoiced sound). Consecutive marks tile the signal: position + period is the
   next mark's position. */
typedef struct pitchtime_mark {
    int64_t position;      /* frame of the epoch */
    float period;          /* frames to the next mark: the right half of the grain */
    float previous_period; /* frames from the previous mark: the left half (the first: period) */
    float voicing;         /* periodicity 0..1; 0 marks unvoiced sound */
    float reserved[2];     /* written as 0 */
} pitchtime_mark;

/* ---- pitch-mark container -------------------------------------------------------------- */
typedef struct pitchtime_marks pitchtime_marks;

pitchtime_marks* pitchtime_marks_create(void); /* empty; null when out of memory */
/* Empties the container and reserves room for the given number of marks. */
int pitchtime_marks_init(pitchtime_marks* marks, int64_t capacity);
/* The held marks (valid until the container changes) and their count; null and 0 when empty. */
int pitchtime_marks_get(const pitchtime_marks* marks, const pitchtime_mark** array, int64_t* count);
/* Replaces the marks with a copy of the given ones; refuses marks that fail the check below
   (without a source length) and then keeps the old ones. */
int pitchtime_marks_set(pitchtime_marks* marks, const pitchtime_mark* array, int64_t count);
void pitchtime_marks_destroy(pitchtime_marks* marks);
/* Whether marks are fit for the synthesis: ordered, spaced PITCHTIME_MIN_PERIOD to
   PITCHTIME_MAX_PERIOD apart and consistent with their periods, all values finite. With a
   source length above 0 they must also cover that source from its start to its end.
   PITCHTIME_OK or PITCHTIME_ERROR_INVALID_MARKS. */
int pitchtime_marks_check(const pitchtime_mark* array, int64_t count, int64_t source_length);

/* ---- analysis -------------------------------------------------------------------------- */
typedef struct pitchtime_analysis pitchtime_analysis;

/* Analyses a signal of the given channel count and sample rate, block by block from its
   first frame, into the container (emptied here; it must outlive the analysis). Channels
   share one set of marks. Null on bad arguments or when out of memory. */
pitchtime_analysis* pitchtime_analysis_create(pitchtime_marks* target, int channels, float sample_rate);
/* Takes the next frames of every channel. */
int pitchtime_analysis_process(pitchtime_analysis* analysis, const float* const* channels, int64_t frames);
/* Ends the signal: marks are placed up to its last frame. */
int pitchtime_analysis_finish(pitchtime_analysis* analysis);
void pitchtime_analysis_destroy(pitchtime_analysis* analysis);

/* ---- synthesis ------------------------------------------------------------------------- */
typedef struct pitchtime_synthesis pitchtime_synthesis;

/* All buffers are taken here: nothing below allocates. The marks (may be null: the synthesis
   is finished until marks are set) are read, not copied: they must outlive their use and stay
   unchanged meanwhile (many syntheses may share them across threads). Output is
   produced in steps of at most block_frames; larger requests take several steps.
   Null on bad arguments or when out of memory. */
pitchtime_synthesis* pitchtime_synthesis_create(const pitchtime_marks* marks, int block_frames, int channels);
void pitchtime_synthesis_destroy(pitchtime_synthesis* synthesis);
/* Uses other marks (null for none) and resets. */
void pitchtime_synthesis_set_marks(pitchtime_synthesis* synthesis, const pitchtime_marks* marks);
/* Back to the state after creation: no input or output yet, input position 0, pitch and time
   factors 1, noise decorrelation off. */
void pitchtime_synthesis_reset(pitchtime_synthesis* synthesis);
/* The source frame of the next input frame. Before any input it picks where playing starts;
   later (a loop jumping back) it only tells where the input continues. */
void pitchtime_synthesis_set_input_position(pitchtime_synthesis* synthesis, int64_t frame);
/* Requests output_frames of output and answers how many input frames the next process call
   takes for them (0 or more), or -1 once the marks are used up and all output was delivered. */
int64_t pitchtime_synthesis_input_frames_needed(pitchtime_synthesis* synthesis, int64_t output_frames);
/* Produces the requested output from exactly the input frames that the request named. */
int pitchtime_synthesis_process(pitchtime_synthesis* synthesis, const float* const* input, int64_t input_frames,
                                float* const* output);
/* Output fundamental / input fundamental; kept within 1/8..8. Unvoiced sound keeps its spacing. */
void pitchtime_synthesis_set_pitch_factor(pitchtime_synthesis* synthesis, float factor);
/* Output length / input length; kept within 1/64..64. */
void pitchtime_synthesis_set_time_factor(pitchtime_synthesis* synthesis, float factor);
/* When on, unvoiced grains are taken from randomly shifted positions, so that stretched noise
   (breath, reverb tails) does not buzz at the grain rate. */
void pitchtime_synthesis_set_noise_decorrelation(pitchtime_synthesis* synthesis, int on);
/* 1 once the marks are used up and the last grain has been delivered (also without marks). */
int pitchtime_synthesis_has_finished(const pitchtime_synthesis* synthesis);

#ifdef __cplusplus
}
#endif
