"""Writes the synthesised effects (the ones that are not spoken) as WAV files
into the folder given on the command line."""

import math
import os
import sys

from synth import (RATE, bandpass, decay, envelope, lowpass, mix_into, noise, normalise,
                   seeded, silence, sine, sweep, write_wav)


def bling():
    # Two bell-like partial sets, a fifth apart, struck one after the other.
    out = []
    for at, base in ((0.0, 1318.5), (0.09, 1975.5)):
        tone = []
        for ratio, amp in ((1.0, 1.0), (2.76, 0.35), (5.4, 0.12)):
            mix_into(tone, decay(sine(base * ratio, 0.7, amp), 0.12))
        mix_into(out, envelope(tone, 0.002, 0.05), at)
    return normalise(out, 0.8)


def tick(rng, pitch):
    click = bandpass(noise(0.03, rng), pitch * 0.5, pitch * 2)
    body = sine(pitch, 0.03, 0.6)
    return decay([a + b for a, b in zip(click, body)], 0.006)


def clock(seconds, interval, rng):
    out = silence(seconds)
    t, high = 0.0, True
    while t < seconds - 0.05:
        mix_into(out, tick(rng, 2400 if high else 1800), t)
        t += interval
        high = not high
    return normalise(out, 0.7)


def chime_fx():
    # A quick rising sweep with a sparkle on top: "time is up".
    rise = envelope(sweep(500, 1800, 0.35, 0.7), 0.01, 0.08)
    sparkle = []
    for i, f in enumerate((2093, 2637, 3136)):
        mix_into(sparkle, decay(sine(f, 0.3, 0.3), 0.06), 0.2 + i * 0.05)
    return normalise(mix_into(rise, sparkle), 0.8)


def gasp(rng):
    # A sharp breath in: filtered noise that swells fast and fades, with the
    # filter opening as the breath rises.
    n = int(0.55 * RATE)
    base = noise(0.55, rng)
    low = lowpass(bandpass(base, 700, 2600), 3000)
    out = []
    for i, v in enumerate(low):
        t = i / n
        level = min(1.0, t / 0.12) * (1 - t) ** 1.5
        out.append(v * level)
    return normalise(out, 0.7)


def clap_one(rng):
    burst = bandpass(noise(0.06, rng), 800, 3500)
    # A real clap is a few rapid reflections.
    shaped = []
    for i, v in enumerate(burst):
        t = i / RATE
        shaped.append(v * math.exp(-t / 0.012))
    return shaped


def applause(rng, seconds=2.4, claps=90):
    out = silence(seconds + 0.1)
    for _ in range(claps):
        at = rng.random() * seconds
        # Fewer claps towards the end: the applause dies down.
        if rng.random() < at / seconds * 0.6:
            continue
        mix_into(out, clap_one(rng), at, 0.4 + rng.random() * 0.6)
    fade = int(0.5 * RATE)
    for i in range(fade):
        out[len(out) - 1 - i] *= i / fade
    return normalise(out, 0.8)


def main():
    folder = sys.argv[1]
    rng = seeded(20261213)
    files = {
        'bling1.wav': bling(),
        'clock3.wav': clock(2.0, 0.25, rng),
        'clock.wav': clock(2.0, 0.5, rng),
        'chfx1.wav': chime_fx(),
        'gasp_breath.wav': gasp(rng),
        'clap3.wav': applause(rng),
    }
    for name, samples in files.items():
        write_wav(os.path.join(folder, name), samples)


if __name__ == '__main__':
    main()
