"""Small pure-Python synthesis kit for the game's own sounds: oscillators,
envelopes, noise, a plucked string, mixing and 16-bit mono WAV output.
Deterministic: every random source is seeded by its caller."""

import array
import math
import random
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(dest, src, at_seconds=0.0, gain=1.0):
    """Adds src into dest starting at at_seconds, growing dest as needed."""
    start = int(at_seconds * RATE)
    end = start + len(src)
    if end > len(dest):
        dest.extend([0.0] * (end - len(dest)))
    for i, v in enumerate(src):
        dest[start + i] += v * gain
    return dest


def envelope(samples, attack=0.005, release=0.05):
    n = len(samples)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = list(samples)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def decay(samples, half_life):
    k = math.log(2) / (half_life * RATE)
    return [v * math.exp(-k * i) for i, v in enumerate(samples)]


def sine(freq, seconds, amp=1.0, phase=0.0):
    w = 2 * math.pi * freq / RATE
    return [amp * math.sin(w * i + phase) for i in range(int(seconds * RATE))]


def sweep(f0, f1, seconds, amp=1.0):
    """A sine gliding from f0 to f1 (exponentially)."""
    n = int(seconds * RATE)
    out, ph = [], 0.0
    for i in range(n):
        f = f0 * (f1 / f0) ** (i / max(1, n - 1))
        ph += 2 * math.pi * f / RATE
        out.append(amp * math.sin(ph))
    return out


def noise(seconds, rng, amp=1.0):
    return [amp * (rng.random() * 2 - 1) for _ in range(int(seconds * RATE))]


def lowpass(samples, cutoff):
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    out, y = [], 0.0
    for v in samples:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(samples, cutoff):
    low = lowpass(samples, cutoff)
    return [v - l for v, l in zip(samples, low)]


def bandpass(samples, low_cut, high_cut):
    return lowpass(highpass(samples, low_cut), high_cut)


def pluck(freq, seconds, rng, amp=1.0, damping=0.996):
    """Karplus-Strong plucked string."""
    period = max(2, int(RATE / freq))
    buf = [rng.random() * 2 - 1 for _ in range(period)]
    out = []
    for i in range(int(seconds * RATE)):
        j = i % period
        v = buf[j]
        buf[j] = damping * 0.5 * (v + buf[(j + 1) % period])
        out.append(amp * v)
    return out


def note_freq(name):
    """'C4', 'F#3', 'Bb2' -> Hz (A4 = 440)."""
    names = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
    semis = names[name[0]]
    rest = name[1:]
    while rest and rest[0] in '#b':
        semis += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    octave = int(rest)
    midi = 12 * (octave + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def normalise(samples, peak=0.9):
    top = max((abs(v) for v in samples), default=0.0)
    if top == 0:
        return samples
    return [v * peak / top for v in samples]


def write_wav(path, samples, rate=RATE):
    data = array.array('h', (int(max(-1.0, min(1.0, v)) * 32767) for v in samples))
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def seeded(seed):
    return random.Random(seed)
