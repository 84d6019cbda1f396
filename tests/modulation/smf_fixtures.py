#!/usr/bin/python3
"""Writes Standard MIDI Files with two independent writers (mido, and csvmidi from CSV text),
and beside each file the channel events the importer must give, read back by the other tool
(midicsv's listing for mido's files, mido's parse for csvmidi's) and scaled to 960 ticks per
beat. Lines: kind start end channel data1 data2 data3, sorted.

    smf_fixtures.py <folder>
"""
import os
import subprocess
import sys

import mido

RESOLUTION = 960


def region_lines(tracks, division):
    """tracks: per track a list of (absolute tick, kind name, channel, a, b) and the end tick."""
    lines = []
    for events, end_tick in tracks:
        scale = lambda t: RESOLUTION * t // division
        open_notes = {}
        for tick, kind, ch, a, b in events:
            if kind == 'on' and b > 0:
                entry = [1, scale(tick), -1, ch, a, b, 0]
                open_notes.setdefault((ch, a), []).append(entry)
                lines.append(entry)
            elif kind in ('on', 'off'):
                waiting = open_notes.get((ch, a))
                if waiting:
                    entry = waiting.pop(0)
                    entry[2] = max(entry[1], scale(tick))
                    entry[6] = b if kind == 'off' else 0
            else:
                kinds = {'poly': 2, 'control': 3, 'program': 4, 'pressure': 5, 'bend': 6}
                lines.append([kinds[kind], scale(tick), 0, ch, a, b, 0])
        for waiting in open_notes.values():
            for entry in waiting:
                entry[2] = max(entry[1], scale(end_tick))
    return sorted(' '.join(str(v) for v in line) for line in lines)


def mido_files():
    """(name, MidiFile): formats 0 and 1, divisions 96, 480 and 960, every channel kind."""
    files = []
    for fmt, division, track_count in ((0, 96, 1), (1, 480, 3), (1, 960, 4)):
        f = mido.MidiFile(type=fmt, ticks_per_beat=division)
        for t in range(track_count):
            track = mido.MidiTrack()
            f.tracks.append(track)
            if t == 0:
                track.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
                track.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
                track.append(mido.Message('sysex', data=[0x7E, 0x10, 0x20], time=0))
                if fmt == 1:
                    continue
            ch = t % 16
            step = division // 4 + t
            # Note-ons in a row on one channel: mido writes them with running status.
            for i in range(8):
                track.append(mido.Message('note_on', channel=ch, note=48 + i * 2, velocity=60 + i, time=step if i else t))
            track.append(mido.Message('control_change', channel=ch, control=7, value=100 - t, time=1))
            track.append(mido.Message('pitchwheel', channel=ch, pitch=-4000 + 1000 * t, time=2))
            track.append(mido.Message('program_change', channel=ch, program=5 + t, time=3))
            track.append(mido.Message('aftertouch', channel=ch, value=40, time=4))
            track.append(mido.Message('polytouch', channel=ch, note=48, value=30, time=5))
            for i in range(8):
                if i % 3 == 0:
                    track.append(mido.Message('note_off', channel=ch, note=48 + i * 2, velocity=20 + i, time=step))
                elif i % 3 == 1:
                    track.append(mido.Message('note_on', channel=ch, note=48 + i * 2, velocity=0, time=step))
            # The last notes stay open to the end of the track.
            track.append(mido.MetaMessage('end_of_track', time=division * 2))
        files.append(('mido_format%d_%d.mid' % (fmt, division), f))
    return files


def midicsv_reading(path):
    out = subprocess.run(['midicsv', path], check=True, capture_output=True, text=True).stdout
    division = 0
    tracks = {}
    kinds = {'Note_on_c': 'on', 'Note_off_c': 'off', 'Control_c': 'control', 'Program_c': 'program',
             'Pitch_bend_c': 'bend', 'Poly_aftertouch_c': 'poly', 'Channel_aftertouch_c': 'pressure'}
    for line in out.splitlines():
        fields = [x.strip() for x in line.split(',')]
        track, tick, what = int(fields[0]), int(fields[1]), fields[2]
        if what == 'Header':
            division = int(fields[5])
            continue
        events, end = tracks.setdefault(track, ([], 0))
        if what == 'End_track':
            tracks[track] = (events, tick)
        elif what in kinds:
            kind = kinds[what]
            values = [int(x) for x in fields[3:]]
            ch = values[0]
            if kind == 'bend':
                events.append((tick, kind, ch, values[1] & 0x7F, values[1] >> 7))
            elif kind in ('program', 'pressure'):
                events.append((tick, kind, ch, values[1], 0))
            else:
                events.append((tick, kind, ch, values[1], values[2]))
    return [tracks[k] for k in sorted(tracks)], division


CSV = """0, 0, Header, 1, 3, 480
1, 0, Start_track
1, 0, Tempo, 350000
1, 0, Time_signature, 6, 3, 24, 8
1, 0, End_track
2, 0, Start_track
2, 0, Note_on_c, 0, 60, 100
2, 0, Note_on_c, 0, 64, 90
2, 240, Note_off_c, 0, 60, 10
2, 240, Control_c, 0, 64, 127
2, 480, Note_on_c, 0, 64, 0
2, 500, System_exclusive, 3, 126, 16, 247
2, 700, Pitch_bend_c, 0, 12000
2, 960, Note_on_c, 0, 67, 80
2, 1500, End_track
3, 0, Start_track
3, 10, Program_c, 9, 12
3, 20, Note_on_c, 9, 36, 127
3, 30, Note_on_c, 9, 38, 127
3, 40, Note_off_c, 9, 36, 64
3, 50, Note_off_c, 9, 38, 64
3, 55, Channel_aftertouch_c, 9, 70
3, 60, Poly_aftertouch_c, 9, 38, 20
3, 100, End_track
0, 0, End_of_file
"""


def mido_reading(path):
    f = mido.MidiFile(path)
    tracks = []
    for track in f.tracks:
        tick = 0
        events = []
        for msg in track:
            tick += msg.time
            if msg.type == 'note_on':
                events.append((tick, 'on', msg.channel, msg.note, msg.velocity))
            elif msg.type == 'note_off':
                events.append((tick, 'off', msg.channel, msg.note, msg.velocity))
            elif msg.type == 'control_change':
                events.append((tick, 'control', msg.channel, msg.control, msg.value))
            elif msg.type == 'program_change':
                events.append((tick, 'program', msg.channel, msg.program, 0))
            elif msg.type == 'pitchwheel':
                value = msg.pitch + 8192
                events.append((tick, 'bend', msg.channel, value & 0x7F, value >> 7))
            elif msg.type == 'polytouch':
                events.append((tick, 'poly', msg.channel, msg.note, msg.value))
            elif msg.type == 'aftertouch':
                events.append((tick, 'pressure', msg.channel, msg.value, 0))
        tracks.append((events, tick))
    return tracks, f.ticks_per_beat


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, f in mido_files():
        path = os.path.join(folder, name)
        f.save(path)
        tracks, division = midicsv_reading(path)
        with open(path + '.expected', 'w') as out:
            out.write('\n'.join(region_lines(tracks, division)) + '\n')
    csv_path = os.path.join(folder, 'csvmidi.csv')
    with open(csv_path, 'w') as out:
        out.write(CSV)
    path = os.path.join(folder, 'csvmidi_format1_480.mid')
    subprocess.run(['csvmidi', csv_path, path], check=True)
    tracks, division = mido_reading(path)
    with open(path + '.expected', 'w') as out:
        out.write('\n'.join(region_lines(tracks, division)) + '\n')


if __name__ == '__main__':
    main()
