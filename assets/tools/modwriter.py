"""Writes four-channel ProTracker modules ("M.K.").

A song is a list of samples (signed 8-bit waveforms, looped or one-shot), a
list of 64-row patterns of four channels and an order list. Notes are given
by name ("C-2", "F#1"); the playable range is C-1 .. B-3."""

import struct

PERIODS = [
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,   # octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,   # octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,   # octave 3
]
NOTE_INDEX = {'C-': 0, 'C#': 1, 'D-': 2, 'D#': 3, 'E-': 4, 'F-': 5, 'F#': 6,
              'G-': 7, 'G#': 8, 'A-': 9, 'A#': 10, 'B-': 11}


def period(note):
    octave = int(note[2])
    if not 1 <= octave <= 3:
        raise ValueError('note out of range: ' + note)
    return PERIODS[(octave - 1) * 12 + NOTE_INDEX[note[:2]]]


def transpose(note, semitones):
    names = list(NOTE_INDEX)
    index = (int(note[2]) - 1) * 12 + NOTE_INDEX[note[:2]] + semitones
    if not 0 <= index < 36:
        raise ValueError('transposed out of range: %s %+d' % (note, semitones))
    return names[index % 12] + str(index // 12 + 1)


class Sample:
    def __init__(self, name, data, volume=64, loop=False):
        if not loop:
            # A one-shot sample's first word is what the player repeats
            # after the end: keep it silent.
            data = [0, 0] + list(data)
        if len(data) % 2:
            data = data + [0]
        self.name = name
        self.data = [max(-128, min(127, int(v))) for v in data]
        self.volume = volume
        self.loop = loop


class Cell:
    __slots__ = ('note', 'sample', 'effect', 'param')

    def __init__(self, note=None, sample=0, effect=0, param=0):
        self.note, self.sample, self.effect, self.param = note, sample, effect, param


class Pattern:
    def __init__(self):
        self.rows = [[Cell() for _ in range(4)] for _ in range(64)]

    def set(self, row, channel, note=None, sample=0, effect=0, param=0):
        cell = self.rows[row][channel]
        if note is not None:
            cell.note, cell.sample = note, sample
        if effect or param:
            cell.effect, cell.param = effect, param

    def effect(self, row, channel, effect, param):
        cell = self.rows[row][channel]
        cell.effect, cell.param = effect, param


def write(path, title, samples, patterns, orders):
    if len(samples) > 31:
        raise ValueError('at most 31 samples')
    out = bytearray()
    out += title.encode('ascii')[:20].ljust(20, b'\0')
    for i in range(31):
        if i < len(samples):
            s = samples[i]
            words = len(s.data) // 2
            loop_start, loop_len = (0, words) if s.loop else (0, 1)
            out += s.name.encode('ascii')[:22].ljust(22, b'\0')
            out += struct.pack('>HBBHH', words, 0, s.volume, loop_start, loop_len)
        else:
            out += b'\0' * 22 + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
    out += bytes([len(orders), 127])
    out += bytes(orders).ljust(128, b'\0')
    out += b'M.K.'
    for p in patterns:
        for row in p.rows:
            for c in row:
                per = period(c.note) if c.note else 0
                out += bytes([(c.sample & 0xF0) | (per >> 8), per & 0xFF,
                              ((c.sample & 0x0F) << 4) | (c.effect & 0x0F), c.param & 0xFF])
    for s in samples:
        out += bytes(v & 0xFF for v in s.data)
    with open(path, 'wb') as f:
        f.write(out)
