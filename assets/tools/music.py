"""Composes the game's own music: two tracker modules (written with
modwriter) and two tracks rendered to WAV for MP3 encoding. Everything is
generated from fixed seeds, so a rerun makes the same files.

    python3 music.py OUTPUT_FOLDER"""

import math
import os
import sys

import modwriter as mw
from synth import (RATE, decay, envelope, lowpass, mix_into, noise, normalise, note_freq, pluck,
                   seeded, silence, sine, sweep, write_wav)

# --- module instruments --------------------------------------------------------

def pulse(length, duty, amp=90):
    return [amp if i < length * duty else -amp for i in range(length)]


def triangle(length, amp=110):
    half = length // 2
    return [int(-amp + 2 * amp * i / half) if i < half else int(amp - 2 * amp * (i - half) / half)
            for i in range(length)]


def saw(length, amp=80):
    return [int(-amp + 2 * amp * i / length) for i in range(length)]


def kick_sample():
    # Sample rate at C-2 is about 8287 Hz.
    rate = 8287
    out, ph = [], 0.0
    for i in range(1800):
        t = i / rate
        f = 40 + 110 * math.exp(-t / 0.03)
        ph += 2 * math.pi * f / rate
        out.append(120 * math.sin(ph) * math.exp(-t / 0.09))
    return out


def noise_sample(length, half_life, rng, bright=False, amp=110):
    out, prev = [], 0.0
    for i in range(length):
        v = rng.random() * 2 - 1
        if bright:
            v, prev = v - prev, v
        out.append(amp * v * 0.5 ** (i / half_life))
    return out


LEAD, BASS, PAD, KICK, SNARE, HAT = 1, 2, 3, 4, 5, 6
CH_LEAD, CH_BASS, CH_PAD, CH_DRUMS = 0, 1, 2, 3


def instruments(rng):
    return [
        mw.Sample('lead pulse', pulse(32, 0.25), 40, loop=True),
        mw.Sample('bass triangle', triangle(64), 60, loop=True),
        mw.Sample('pad saw', saw(64), 22, loop=True),
        mw.Sample('kick', kick_sample(), 64),
        mw.Sample('snare', noise_sample(1400, 250, rng), 44),
        mw.Sample('hat', noise_sample(420, 70, rng, bright=True), 28),
    ]

# --- module composition --------------------------------------------------------

MAJOR, MINOR = 0x47, 0x37
SCALE_STEPS = {MAJOR: [0, 2, 4, 5, 7, 9, 11], MINOR: [0, 2, 3, 5, 7, 8, 10]}


def chord(root, quality):
    return (root, quality)


def lead_line(rng, root, quality, rows_per_beat, beats, density):
    """(row, note) pairs for one bar: chord tones on strong beats, scale
    steps in between, all in octave 2..3."""
    third = 4 if quality == MAJOR else 3
    tones = [0, third, 7, 12]
    base = root[:2] + '2'

    def up(interval):
        # Stay within the module's three octaves.
        return mw.transpose(base, interval if interval < 24 - mw.NOTE_INDEX[root[:2]] else interval - 12)

    events = []
    for beat in range(beats):
        row = beat * rows_per_beat
        if beat == 0 or rng.random() < density:
            interval = tones[rng.randrange(len(tones))]
            events.append((row, up(interval)))
        if rng.random() < density * 0.6:
            step = SCALE_STEPS[quality][rng.randrange(7)]
            events.append((row + rows_per_beat // 2, up(step + 12 * rng.randrange(2))))
    return events


def compose_module(path, title, progression_patterns, beats, rows_per_beat, speed, tempo, seed,
                   lead_density):
    rng = seeded(seed)
    samples = instruments(rng)
    rows_per_bar = beats * rows_per_beat
    bars_per_pattern = 64 // rows_per_bar
    patterns = []
    last = len(progression_patterns) - 1
    for index, bars in enumerate(progression_patterns):
        p = mw.Pattern()
        for bar, (root, quality) in enumerate(bars):
            start = bar * rows_per_bar
            final_bar = index == last and bar == len(bars) - 1
            # Pad: the chord as an arpeggio, restated every row.
            p.set(start, CH_PAD, root[:2] + '2', PAD, 0, quality)
            for r in range(start + 1, start + rows_per_bar):
                p.effect(r, CH_PAD, 0, quality)
            # Bass: root on the first beat, root and fifth on the others.
            bass_root = root[:2] + '1'
            p.set(start, CH_BASS, bass_root, BASS)
            for beat in range(1, beats):
                note = mw.transpose(bass_root, 7) if beat % 2 else bass_root
                p.set(start + beat * rows_per_beat, CH_BASS, note, BASS)
            # Drums.
            for beat in range(beats):
                row = start + beat * rows_per_beat
                if final_bar and beat > 0:
                    break
                if beat == 0 or (beats == 4 and beat == 2):
                    p.set(row, CH_DRUMS, 'C-2', KICK)
                elif beats == 4:
                    p.set(row, CH_DRUMS, 'C-2', SNARE)
                else:
                    p.set(row, CH_DRUMS, 'C-3', HAT)
                if beats == 4:
                    p.set(row + rows_per_beat // 2, CH_DRUMS, 'C-3', HAT)
            # Lead, each note decaying by a volume slide.
            if final_bar:
                p.set(start, CH_LEAD, root[:2] + '2', LEAD)
                for r in range(start + 2, start + rows_per_bar):
                    p.effect(r, CH_LEAD, 0xA, 0x01)
                continue
            for row, note in lead_line(rng, root, quality, rows_per_beat, beats, lead_density):
                p.set(start + row, CH_LEAD, note, LEAD)
            for r in range(start, start + rows_per_bar):
                if p.rows[r][CH_LEAD].note is None:
                    p.effect(r, CH_LEAD, 0xA, 0x03)
        if index == 0:
            p.effect(0, CH_BASS, 0xF, speed)
            p.effect(0, CH_DRUMS, 0xF, tempo)
        used = len(bars) * rows_per_bar
        if used < 64:
            p.effect(used - 1, CH_BASS, 0xD, 0)
        patterns.append(p)
    mw.write(path, title, samples, patterns, list(range(len(patterns))))


def theme(path):
    C, Am, F, G, Em = (('C-', MAJOR), ('A-', MINOR), ('F-', MAJOR), ('G-', MAJOR), ('E-', MINOR))
    compose_module(path, 'snapquill theme',
                   [[C, Am, F, G], [C, Am, F, G], [F, G, Em, Am], [F, G, C, C]],
                   beats=4, rows_per_beat=4, speed=6, tempo=125, seed=101, lead_density=0.7)


def waltz(path):
    Am, Dm, E, F, G, C = (('A-', MINOR), ('D-', MINOR), ('E-', MAJOR), ('F-', MAJOR),
                          ('G-', MAJOR), ('C-', MAJOR))
    compose_module(path, 'quill waltz',
                   [[Am, Dm, E, Am], [F, G, C, E], [Am, Dm, G, C], [F, E, Am, Dm], [F, E, Am, Am]],
                   beats=3, rows_per_beat=4, speed=6, tempo=110, seed=202, lead_density=0.6)

# --- rendered tracks -----------------------------------------------------------

def pad_chord(names, seconds, amp=0.12):
    out = silence(seconds)
    for name in names:
        f = note_freq(name)
        for detune in (0.998, 1.002):
            mix_into(out, sine(f * detune, seconds, amp))
    return envelope(out, 0.3, 0.4)


def soft_kick():
    return decay(sweep(110, 45, 0.25, 0.7), 0.06)


def shaker(rng):
    return decay(lowpass(noise(0.08, rng, 0.15), 6000), 0.015)


def render_track(path, bpm, chords, melody, seed, bars_repeat):
    """chords: list of chord note-name lists, one per bar of 4 beats.
    melody: list of (beat, note, beats) over the chord cycle."""
    rng = seeded(seed)
    beat = 60.0 / bpm
    cycle_beats = 4 * len(chords)
    total = silence(beat * cycle_beats * bars_repeat + 1.5)
    for rep in range(bars_repeat):
        offset = rep * cycle_beats * beat
        for bar, names in enumerate(chords):
            at = offset + bar * 4 * beat
            mix_into(total, pad_chord(names, 4 * beat), at)
            bass = names[0][:-1] + '2'
            mix_into(total, pluck(note_freq(bass), 1.2, rng, 0.35, 0.998), at)
            mix_into(total, pluck(note_freq(bass), 0.8, rng, 0.25, 0.998), at + 2.5 * beat)
            for b in range(4):
                if rep > 0 or bar > 0:
                    if b in (0, 2):
                        mix_into(total, soft_kick(), at + b * beat)
                mix_into(total, shaker(rng), at + (b + 0.5) * beat)
        if rep == 0:
            continue  # the first pass introduces the chords alone
        for start, name, length in melody:
            f = note_freq(name)
            mix_into(total, pluck(f, length * beat + 0.4, rng, 0.5, 0.997), offset + start * beat)
    # Close on the first chord.
    end = bars_repeat * cycle_beats * beat
    mix_into(total, pad_chord(chords[0], 1.5), end)
    write_wav(path, normalise(envelope(total, 0.05, 1.2), 0.85))


def lobby_stroll(path):
    chords = [['G3', 'B3', 'D4'], ['E3', 'G3', 'B3'], ['C3', 'E3', 'G3'], ['D3', 'F#3', 'A3']]
    melody = [(0, 'D5', 1), (1, 'B4', 1), (2, 'G4', 1.5), (3.5, 'A4', 0.5),
              (4, 'B4', 1), (5, 'G4', 1), (6, 'E4', 2),
              (8, 'E5', 1), (9, 'D5', 1), (10, 'C5', 1), (11, 'B4', 1),
              (12, 'A4', 1.5), (13.5, 'B4', 0.5), (14, 'A4', 1), (15, 'F#4', 1)]
    render_track(path, 104, chords, melody, 303, 3)


def night_caption(path):
    chords = [['E3', 'G3', 'B3'], ['C3', 'E3', 'G3'], ['G3', 'B3', 'D4'], ['D3', 'F#3', 'A3']]
    melody = [(0, 'B4', 2), (2, 'G4', 1), (3, 'A4', 1),
              (4, 'E4', 3), (7, 'G4', 1),
              (8, 'D5', 2), (10, 'B4', 2),
              (12, 'A4', 2), (14, 'F#4', 2)]
    render_track(path, 84, chords, melody, 404, 3)


def main():
    folder = sys.argv[1]
    theme(os.path.join(folder, 'snapquill_theme.mod'))
    waltz(os.path.join(folder, 'quill_waltz.mod'))
    lobby_stroll(os.path.join(folder, 'lobby_stroll.wav'))
    night_caption(os.path.join(folder, 'night_caption.wav'))


if __name__ == '__main__':
    main()
