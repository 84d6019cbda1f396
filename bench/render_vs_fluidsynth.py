#!/usr/bin/env python3
"""oberlune-render and FluidSynth's command line side by side on the same notes.

Usage:  python3 bench/render_vs_fluidsynth.py <material folder> <oberlune-render> <Oberlune.so> [runs [voices]]

The material folder is what ../shared/bench-material/make_material.py writes (samples/,
instrument.sf2, light.mid, dense.mid, long.mid). Beside those this writes files of our own:
gm_parts.mid, eight General MIDI parts over 60 s with channel volume, expression, pan, sustain
and pitch bend; chords.mid, five-note chords under the pedal on one channel; gm13.mid, a
General MIDI mix of 13 channels (1 to 9 and 11 to 14) at a mix's volumes and pans, and
gm13_centred.mid, the same with every channel panned to the centre (the two tools' pan laws
differ off the centre only). Each file is
rendered `runs` times (5) by both tools, one after the other; the table gives the minimum and
median wall time, the median of the runs' peak memory, and the output's length, RMS (over the
part both outputs have) and peak level. The second table sets oberlune-render against
FluidSynth at its default gain: memory as a ratio, level as a difference in dB. FluidSynth plays
at most 256 voices by default, fewer than dense.mid and long.mid hold at once (oberlune-render
starts every note); with `voices` given, FluidSynth plays with that polyphony (synth.polyphony),
so that both hold the same voices. BENCH_FILES (names, comma-separated) renders only those files.
"""

import math
import os
import struct
import subprocess
import sys
import time


def number(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def general_midi_parts():
    """Eight parts over 60 s at 120 BPM (480 ticks a beat), all the controllers a player follows."""
    events = []  # (tick, order, bytes)
    tempo = b"\xff\x51\x03" + (500000).to_bytes(3, "big")
    events.append((0, 0, tempo))
    beats = 120
    parts = [  # channel, lowest key, pan, volume, notes a beat, length in beats
        (0, 60, 64, 100, 2, 0.45),   # lead
        (1, 36, 64, 110, 1, 0.9),    # bass
        (2, 55, 30, 90, 1, 1.9),     # chords left
        (3, 58, 98, 90, 1, 1.9),     # chords right
        (4, 48, 20, 80, 0.5, 3.8),   # pad, swells
        (5, 72, 110, 85, 4, 0.2),    # arpeggio
        (6, 43, 64, 95, 0.25, 3.9),  # long tones, bent
        (7, 67, 80, 70, 2, 0.4),     # counter line
    ]
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    for channel, low, pan, volume, per_beat, length in parts:
        events.append((0, 1, bytes([0xB0 | channel, 7, volume])))
        events.append((0, 1, bytes([0xB0 | channel, 10, pan])))
        events.append((0, 1, bytes([0xB0 | channel, 11, 127])))
        step = int(480 / per_beat)
        count = int(beats * per_beat)
        for i in range(count):
            tick = i * step
            key = low + scale[(i * 3 + channel) % len(scale)] + 12 * ((i // 8) % 2)
            velocity = 40 + (i * 37 + channel * 11) % 80
            end = tick + int(length * 480)
            if channel in (2, 3) and i % 4 == 0:
                events.append((tick, 1, bytes([0xB0 | channel, 64, 127])))
                events.append((tick + 4 * step - 10, 1, bytes([0xB0 | channel, 64, 0])))
            events.append((tick, 2, bytes([0x90 | channel, key, velocity])))
            events.append((end, 0, bytes([0x80 | channel, key, 0])))
        if channel == 4:  # expression swells
            for t in range(0, beats * 480, 60):
                value = int(64 + 63 * math.sin(2 * math.pi * t / (8 * 480)))
                events.append((t, 1, bytes([0xB0 | channel, 11, value])))
        if channel == 6:  # slow bends up to a whole tone
            for t in range(0, beats * 480, 30):
                bend = int(8192 + 8191 * 0.5 * math.sin(2 * math.pi * t / (4 * 480)))
                events.append((t, 1, bytes([0xE0 | channel, bend & 0x7F, bend >> 7])))
        if channel == 1:  # a fade of the bass's channel volume in the last 10 s
            for t in range(100 * 480, beats * 480, 120):
                events.append((t, 1, bytes([0xB0 | channel, 7, int(110 * (beats * 480 - t) / (20 * 480))])))
    return smf(events)


def smf(events):
    """A one-track file at 480 ticks a beat of (tick, order, bytes) events."""
    events.sort(key=lambda e: (e[0], e[1]))
    track = b""
    now = 0
    for tick, _, data in events:
        track += number(tick - now) + data
        now = tick
    track += number(0) + b"\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track


def chords():
    """Five-note chords, one a half note at 120 BPM for 30 s, under the pedal, velocities 96..112."""
    events = [(0, 0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))]
    roots = [48, 53, 55, 50, 45, 52, 57, 55]
    for i in range(60):
        tick = i * 960
        root = roots[i % len(roots)]
        if i % 2 == 0:
            events.append((tick, 1, bytes([0xB0, 64, 127])))
            events.append((tick + 1900, 1, bytes([0xB0, 64, 0])))
        for j, interval in enumerate((0, 7, 12, 16, 19)):
            velocity = 96 + (i * 5 + j * 3) % 17
            events.append((tick, 2, bytes([0x90, root + interval, velocity])))
            events.append((tick + 900, 0, bytes([0x80, root + interval, 0])))
    return smf(events)


def general_midi_mix(centred=False):
    """13 channels (1..9, 11..14) for 60 s at 120 BPM: volumes, pans and velocities of a mix;
    centred: every pan 64."""
    events = [(0, 0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))]
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    # channel, lowest key, volume, pan, notes a beat, length in beats, velocity
    parts = [
        (0, 60, 100, 64, 1, 0.9, 90), (1, 36, 105, 60, 2, 0.45, 100), (2, 55, 85, 30, 0.5, 1.9, 70),
        (3, 58, 85, 98, 0.5, 1.9, 70), (4, 48, 75, 20, 0.25, 3.8, 60), (5, 72, 80, 110, 4, 0.2, 75),
        (6, 43, 90, 64, 0.25, 3.9, 65), (7, 67, 80, 80, 2, 0.4, 85), (8, 64, 70, 40, 1, 0.8, 80),
        (10, 52, 90, 88, 1, 0.95, 95), (11, 76, 65, 100, 2, 0.3, 70), (12, 40, 95, 50, 0.5, 1.8, 100),
        (13, 69, 70, 16, 1, 0.7, 60),
    ]
    beats = 120
    for channel, low, volume, pan, per_beat, length, velocity in parts:
        events.append((0, 1, bytes([0xB0 | channel, 7, volume])))
        events.append((0, 1, bytes([0xB0 | channel, 10, 64 if centred else pan])))
        step = int(480 / per_beat)
        for i in range(int(beats * per_beat)):
            tick = i * step
            key = low + scale[(i * 3 + channel) % len(scale)]
            v = max(1, min(127, velocity - 10 + (i * 7 + channel * 5) % 21))
            events.append((tick, 2, bytes([0x90 | channel, key, v])))
            events.append((tick + int(length * 480), 0, bytes([0x80 | channel, key, 0])))
    return smf(events)


def wav_samples(path):
    """The channels of a 16-bit or float WAV as lists, and its rate."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    fmt = None
    frames = b""
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            frames = body
        at += 8 + size + (size & 1)
    kind, channels, rate, _, _, bits = fmt
    if kind == 3 or (kind == 0xFFFE and bits == 32):
        values = struct.unpack("<%df" % (len(frames) // 4), frames[: len(frames) // 4 * 4])
    else:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % (len(frames) // 2), frames[: len(frames) // 2 * 2])]
    return values, channels, rate


def db(x):
    return 20 * math.log10(x) if x > 0 else -float("inf")


def wav_levels(path, seconds=None):
    """Length in seconds, RMS (over the first `seconds`, all when None) and peak in dBFS."""
    values, channels, rate = wav_samples(path)
    counted = values if seconds is None else values[: int(seconds * rate) * channels]
    square = sum(v * v for v in counted) / max(len(counted), 1)
    peak = max((abs(v) for v in values), default=0.0)
    return len(values) / channels / rate, db(math.sqrt(square)), db(peak)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    material, render, plugin = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    polyphony = ["-o", "synth.polyphony=%d" % int(sys.argv[5])] if len(sys.argv) > 5 else []
    for name, make in (("gm_parts.mid", general_midi_parts), ("chords.mid", chords), ("gm13.mid", general_midi_mix),
                       ("gm13_centred.mid", lambda: general_midi_mix(centred=True))):
        with open(os.path.join(material, name), "wb") as f:
            f.write(make())
    out = os.path.join(material, "out")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ)
    for name in ("PREFS", "LOG", "DOCUMENTS", "CONTENT"):
        folder = os.path.join(out, name.lower())
        os.makedirs(folder, exist_ok=True)
        env["OBERLUNE_%s_DIR" % name] = folder
    print("| file | tool | min s | median s | peak memory MB | output s | RMS dBFS | peak dBFS |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    summary = []
    only = os.environ.get("BENCH_FILES")
    for midi in ("light.mid", "chords.mid", "gm13.mid", "gm13_centred.mid", "dense.mid", "long.mid", "gm_parts.mid"):
        if only and midi not in only.split(","):
            continue
        source = os.path.join(material, midi)
        tools = {
            "oberlune-render": lambda wav: [render, "--quiet", "--plugin", plugin, os.path.join(material, "samples"),
                                            source, wav],
            "fluidsynth": lambda wav: ["fluidsynth", "-ni", "-q", "-F", wav, "-O", "float", "-r", "44100",
                                       "-o", "synth.reverb.active=0", "-o", "synth.chorus.active=0",
                                       "-o", "player.timing-source=sample"] + polyphony +
                                      [os.path.join(material, "instrument.sf2"), source],
        }
        measured = {}
        for tool, command in tools.items():
            wav = os.path.join(out, "%s.%s.wav" % (midi, tool))
            walls, memory = [], []
            for _ in range(runs):
                # A small interpreter of its own runs each render, so that its peak memory is that
                # render's alone.
                code = ("import resource,subprocess,sys,time;s=time.perf_counter();"
                        "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
                        "w=time.perf_counter()-s;"
                        "print(r.returncode,w,resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
                result = subprocess.run([sys.executable, "-c", code] + command(wav), env=env, capture_output=True,
                                        text=True, check=True).stdout.split()
                if result[0] != "0":
                    sys.exit("failed: " + " ".join(command(wav)))
                walls.append(float(result[1]))
                memory.append(int(result[2]) / 1024.0)
            walls.sort()
            memory.sort()
            measured[tool] = (wav, walls, memory[len(memory) // 2])
        # The RMS over the part both outputs have: their tails differ in length.
        common = min(wav_levels(m[0])[0] for m in measured.values())
        levels = {}
        for tool, (wav, walls, memory) in measured.items():
            seconds, rms, peak = wav_levels(wav, common)
            levels[tool] = (rms, peak, memory)
            print("| %s | %s | %.2f | %.2f | %.1f | %.2f | %.1f | %.1f |" %
                  (midi, tool, walls[0], walls[len(walls) // 2], memory, seconds, rms, peak))
        ours, theirs = levels["oberlune-render"], levels["fluidsynth"]
        summary.append((midi, ours[2] / theirs[2], ours[0] - theirs[0], ours[1], theirs[1]))
    print()
    print("| file | memory oberlune-render / fluidsynth | RMS difference dB | peak dBFS oberlune-render | peak dBFS fluidsynth |")
    print("| --- | --- | --- | --- | --- |")
    for midi, ratio, difference, our_peak, their_peak in summary:
        print("| %s | %.2f | %+.1f | %.1f | %.1f |" % (midi, ratio, difference, our_peak, their_peak))


if __name__ == "__main__":
    main()
