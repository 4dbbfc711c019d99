"""The game's sound effects and its background tune, synthesised here as
16-bit mono PCM WAV (RIFF) data. The sound manager asks for .ogg, .wav and
.mp3 names; the audio library tells formats apart by their content, so the
files keep the names the game uses (see README.md).
"""
import array
import cmath
import functools
import math
import random
import struct

RATE = 22050

# Equal-tempered note frequencies by name, octave 4 around A 440.
NOTE_INDEX = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2, "G#": -1, "A": 0,
              "A#": 1, "B": 2}


def note(name):
    """The frequency of a note such as "C5" or "F#3"."""
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((NOTE_INDEX[pitch] + 12 * (octave - 4)) / 12)


class Track:
    """A buffer of float samples that sounds are added into; a looping track
    wraps what runs past its end round to its start."""

    def __init__(self, seconds, loop=False):
        self.samples = array.array("d", bytes(8 * int(seconds * RATE)))
        self.loop = loop

    def add(self, start, values, gain=1.0):
        first = int(start * RATE)
        length = len(self.samples)
        while values and first < length:
            count = min(len(values), length - first)
            mixed = array.array("d", (a + b * gain for a, b in zip(self.samples[first:first + count], values)))
            self.samples[first:first + count] = mixed
            if not self.loop:
                break
            values = values[count:]
            first = 0

    def wav(self, peak=0.82):
        largest = max(1e-9, max(abs(v) for v in self.samples))
        scale = peak * 32767 / largest
        pcm = array.array("h", (int(round(v * scale)) for v in self.samples))
        if not self.loop:
            fade(pcm)
        return wav_bytes(pcm)


def fade(pcm, milliseconds=4):
    """Soft ends, so that a sound never starts or stops with a click."""
    n = min(len(pcm) // 2, int(RATE * milliseconds / 1000))
    for i in range(n):
        pcm[i] = int(pcm[i] * i / n)
        pcm[-1 - i] = int(pcm[-1 - i] * i / n)


def wav_bytes(pcm):
    data = pcm.tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


# --- Voices ------------------------------------------------------------------

@functools.lru_cache(maxsize=None)
def bell(frequency, seconds, decay=3.0, partials=((1, 1.0), (2.0, 0.35), (3.01, 0.12), (4.2, 0.06)), attack=0.004):
    """A struck tone: a few partials, each dying away, the higher ones faster."""
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    for ratio, level in partials:
        rate = decay * (1 + 0.6 * (ratio - 1))
        # One complex step turns the phase and lets the partial die away at once.
        step = cmath.exp(complex(-rate / RATE, 2 * math.pi * frequency * ratio / RATE))
        z = complex(level, 0)
        for i in range(n):
            out[i] += z.imag
            z *= step
    ramp = int(attack * RATE)
    for i in range(min(ramp, n)):
        out[i] *= i / ramp
    end_fade(out)
    return out


def end_fade(out, seconds=0.02):
    """A short fade at the end, so that a tone cut off before it died away does not click."""
    n = min(len(out), int(seconds * RATE))
    for i in range(n):
        out[len(out) - 1 - i] *= i / n


@functools.lru_cache(maxsize=None)
def soft_tone(frequency, seconds, attack=0.02, release=0.08, shape="triangle", vibrato=0.0, slide=1.0):
    """A held tone with a soft start and end; slide bends the pitch to that ratio by the end."""
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    phase = 0.0
    bend = slide ** (1 / max(1, n - 1))
    f = frequency / RATE
    wobble = 2 * math.pi * 5.5 / RATE
    for i in range(n):
        phase += f * (1 + vibrato * math.sin(wobble * i)) if vibrato else f
        f *= bend
        x = phase % 1.0
        if shape == "triangle":
            out[i] = 4 * abs(x - 0.5) - 1
        elif shape == "square":
            out[i] = 0.6 * math.tanh(6 * math.sin(2 * math.pi * x))
        else:
            out[i] = math.sin(2 * math.pi * x)
    # The envelope: a linear rise and fall at the ends.
    rise = max(1, int(attack * RATE))
    fall = max(1, int(release * RATE))
    for i in range(min(rise, n)):
        out[i] *= i / rise
    for i in range(min(fall, n)):
        out[n - 1 - i] *= i / fall
    return out


@functools.lru_cache(maxsize=None)
def pluck(frequency, seconds, brightness=0.5, seed=1):
    """A plucked string (Karplus-Strong), warm and cheap."""
    generator = random.Random(seed)
    period = max(2, int(round(RATE / frequency)))
    line = [generator.uniform(-1, 1) for _ in range(period)]
    # A softer attack: smooth the noise once before it rings.
    line = [(line[i] + line[i - 1]) / 2 for i in range(period)]
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    damping = 0.996 - 0.004 * (1 - brightness)
    for i in range(n):
        j = i % period
        value = line[j]
        out[i] = value
        line[j] = damping * 0.5 * (value + line[j - 1])
    release = int(0.03 * RATE)
    for i in range(min(release, n)):
        out[n - 1 - i] *= i / release
    return out


@functools.lru_cache(maxsize=None)
def noise(seconds, low=0.0, high=1.0, seed=2, envelope=None):
    """Filtered noise: `low` and `high` are one-pole filter amounts (0..1) for the high-pass and low-pass."""
    generator = random.Random(seed)
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    smooth = 0.0
    floor = 0.0
    for i in range(n):
        white = generator.uniform(-1, 1)
        smooth += high * (white - smooth)
        floor += low * (smooth - floor)
        value = smooth - floor if low else smooth
        out[i] = value * (envelope(i / RATE) if envelope else 1.0)
    return out


def swept_noise(seconds, centres, q=6.0, seed=3, envelope=None):
    """Noise through a resonant band-pass whose centre follows `centres(t)` (a state-variable filter)."""
    generator = random.Random(seed)
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    low = band = 0.0
    damping = 1.0 / q
    for i in range(n):
        t = i / RATE
        f = 2 * math.sin(math.pi * min(centres(t), RATE / 6) / RATE)
        white = generator.uniform(-1, 1)
        high = white - low - damping * band
        band += f * high
        low += f * band
        out[i] = band * (envelope(t) if envelope else 1.0)
    return out


@functools.lru_cache(maxsize=None)
def thump(start_frequency, end_frequency, seconds, decay=9.0):
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = end_frequency + (start_frequency - end_frequency) * math.exp(-t * 18)
        phase += f / RATE
        out[i] = math.sin(2 * math.pi * phase) * math.exp(-decay * t)
    end_fade(out)
    return out


# --- The effects ---------------------------------------------------------------

def chime(notes, spacing, seconds, decay=3.5, tail=0.5):
    track = Track(spacing * len(notes) + tail)
    for i, name in enumerate(notes):
        track.add(i * spacing, bell(note(name), seconds, decay), 0.7)
    return track


def round_start():
    track = chime(["C5", "E5", "G5", "C6"], 0.085, 0.7, 4.0, 0.6)
    track.add(0.34, bell(note("G6"), 0.5, 5), 0.25)
    return track.wav()


def ready():
    return chime(["G5", "C6"], 0.11, 0.45, 5.5, 0.3).wav()


def round_lost():
    track = Track(1.5)
    for i, name in enumerate(["G4", "F4", "D4", "B3"]):
        track.add(i * 0.22, soft_tone(note(name), 0.5 if i < 3 else 0.8, 0.01, 0.3), 0.6)
        track.add(i * 0.22, bell(note(name), 0.6, 4.0), 0.3)
    return track.wav(0.7)


def round_won():
    track = Track(1.9)
    for i, name in enumerate(["C5", "E5", "G5"]):
        track.add(i * 0.1, bell(note(name), 0.4, 5), 0.6)
        track.add(i * 0.1, soft_tone(note(name), 0.12, 0.005, 0.05, "square"), 0.25)
    for name in ["C5", "E5", "G5", "C6"]:
        track.add(0.32, soft_tone(note(name), 1.2, 0.02, 0.6, "triangle", 0.006), 0.3)
        track.add(0.32, bell(note(name), 1.4, 2.2), 0.35)
    for i in range(8):
        track.add(0.4 + 0.11 * i, bell(note(["E6", "G6", "C7", "G6"][i % 4]), 0.3, 8), 0.12)
    return track.wav()


def flip(tick):
    track = Track(0.16)
    track.add(0, noise(0.07, 0.15, 0.5, 4, lambda t: math.sin(math.pi * t / 0.07) ** 2), 0.5)
    track.add(0.045, bell(tick, 0.1, 40, ((1, 1.0), (2.7, 0.3))), 0.7)
    return track.wav(0.65)


def turn_back():
    track = Track(0.2)
    track.add(0, noise(0.09, 0.1, 0.35, 5, lambda t: math.sin(math.pi * t / 0.09) ** 2), 0.5)
    track.add(0.06, bell(900, 0.12, 35, ((1, 1.0), (2.5, 0.25))), 0.7)
    return track.wav(0.6)


def frame_blip():
    track = Track(0.09)
    track.add(0, soft_tone(1320, 0.08, 0.003, 0.05, "sine", 0, 0.75), 0.8)
    return track.wav(0.5)


def clear(combo):
    """A pair cleared: a pop, and a chime that climbs with the combo."""
    scale = ["C6", "D6", "E6", "G6", "A6", "C7"]
    track = Track(0.5)
    track.add(0, noise(0.05, 0.3, 0.9, 6 + combo, lambda t: math.exp(-t * 70)), 0.6)
    track.add(0, thump(520, 180, 0.08, 40), 0.5)
    track.add(0.03, bell(note(scale[combo]), 0.4, 6), 0.5)
    track.add(0.09, bell(note(scale[combo + 1 if combo + 1 < len(scale) else combo]) * 2, 0.3, 9), 0.25)
    return track.wav(0.75)


def warning():
    """The looped danger alarm: two soft beeps, each rising from and falling back to silence, so the loop has no seam."""
    track = Track(0.5, loop=True)
    for start, frequency in ((0.0, 880), (0.25, 660)):
        track.add(start, soft_tone(frequency, 0.19, 0.01, 0.04, "square"), 0.5)
        track.add(start, bell(frequency, 0.19, 9), 0.3)
    return track.wav(0.5)


def cyclone():
    track = Track(1.1)
    track.add(0, swept_noise(1.05, lambda t: 260 + 2400 * math.sin(math.pi * min(1.0, t / 1.05)) ** 1.5, 5, 7,
                             lambda t: math.sin(math.pi * min(1.0, t / 1.05)) ** 0.8), 1.0)
    track.add(0, swept_noise(1.05, lambda t: 600 + 1800 * (t / 1.05), 9, 8,
                             lambda t: 0.5 * math.sin(math.pi * min(1.0, t / 1.05))), 0.6)
    return track.wav(0.7)


def add_row():
    track = Track(0.45)
    track.add(0, thump(180, 55, 0.42, 7), 1.0)
    track.add(0, noise(0.25, 0.02, 0.08, 9, lambda t: math.exp(-t * 14)), 0.8)
    return track.wav(0.8)


def shimmer(notes, spacing, tail):
    track = Track(spacing * len(notes) + tail)
    for i, name in enumerate(notes):
        track.add(i * spacing, bell(note(name), 0.6, 5), 0.45)
        track.add(i * spacing + 0.02, bell(note(name) * 2.003, 0.4, 8), 0.15)
    return track


def reverse_start():
    return shimmer(["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6", "G6", "A6"], 0.055, 0.6).wav(0.7)


def reverse_end():
    return shimmer(["A6", "G6", "E6", "D6", "C6", "A5", "G5", "E5"], 0.055, 0.5).wav(0.6)


def own_board_lost():
    track = Track(1.8)
    names = ["E4", "D#4", "D4", "C#4"]
    for i, name in enumerate(names):
        length = 0.28 if i < 3 else 0.9
        track.add(i * 0.3, soft_tone(note(name), length, 0.02, 0.12, "triangle", 0.012 if i == 3 else 0), 0.7)
        track.add(i * 0.3, soft_tone(note(name) / 2, length, 0.02, 0.12, "sine"), 0.4)
    return track.wav(0.75)


# --- The background tune ---------------------------------------------------------

BEAT = 0.6  # 100 beats a minute
CHORDS = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]), ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
MELODY = [
    # (beat, note, beats) over the eight bars, on the chords' tones and the major pentatonic.
    (0, "E5", 1), (1, "G5", 1), (2, "A5", 1.5), (3.5, "G5", 0.5),
    (4, "E5", 1), (5, "C5", 1), (6, "D5", 2),
    (8, "C5", 1), (9, "A4", 1), (10, "C5", 1.5), (11.5, "D5", 0.5),
    (12, "D5", 1), (13, "B4", 1), (14, "G4", 2),
    (16, "E5", 1), (17, "G5", 1), (18, "C6", 1.5), (19.5, "A5", 0.5),
    (20, "G5", 1), (21, "E5", 1), (22, "A5", 2),
    (24, "A5", 1), (25, "G5", 1), (26, "F5", 1), (27, "E5", 1),
    (28, "D5", 1.5), (29.5, "E5", 0.5), (30, "G4", 2),
]


def background_tune():
    """Eight bars on C, Am, F and G: a soft pad, a plucked arpeggio, a bass, a bell melody and light brushes.
    Everything that rings past the end comes back in at the start, so the tune loops without a seam."""
    bars = 8
    track = Track(bars * 4 * BEAT, loop=True)
    for bar in range(bars):
        root, chord = CHORDS[bar % 4]
        start = bar * 4 * BEAT
        for tone in chord:
            track.add(start, soft_tone(note(tone), 4 * BEAT, 0.4, 0.8, "triangle"), 0.07)
        for beat in (0, 2):
            track.add(start + beat * BEAT, pluck(note(root), 1.6, 0.3, bar * 2 + beat), 0.55)
        pattern = [chord[0], chord[1], chord[2], chord[1]]
        for eighth in range(8):
            tone = pattern[eighth % 4]
            frequency = note(tone) * (2 if eighth in (2, 6) else 1)
            track.add(start + eighth * BEAT / 2, pluck(frequency, 0.9, 0.6, 100 + bar * 8 + eighth), 0.22)
        for beat in range(4):
            track.add(start + (beat + 0.5) * BEAT, noise(0.06, 0.5, 0.9, 300 + bar * 4 + beat,
                                                         lambda t: math.exp(-t * 60)), 0.05)
            if beat in (0, 2):
                track.add(start + beat * BEAT, thump(120, 50, 0.25, 14), 0.25)
    for beat, name, beats in MELODY:
        track.add(beat * BEAT, bell(note(name), beats * BEAT + 0.6, 2.6), 0.3)
        track.add(beat * BEAT, soft_tone(note(name), beats * BEAT, 0.03, 0.15, "sine"), 0.08)
    return track.wav(0.7)


def sounds():
    """(file name, WAV bytes) of the 19 samples in the sound manager's order, then the music."""
    return [
        ("start.ogg", round_start()),
        ("ready.wav", ready()),
        ("over.ogg", round_lost()),
        ("win.ogg", round_won()),
        ("fan1.ogg", flip(1800)),
        ("fan2.ogg", flip(1500)),
        ("turnback.ogg", turn_back()),
        ("overani.ogg", frame_blip()),
    ] + [("erase%d.ogg" % (combo + 1), clear(combo)) for combo in range(5)] + [
        ("warn.ogg", warning()),
        ("cyclone.ogg", cyclone()),
        ("addrow.ogg", add_row()),
        ("reverse.ogg", reverse_start()),
        ("reverseback.ogg", reverse_end()),
        ("gameover.ogg", own_board_lost()),
        ("bg.mp3", background_tune()),
    ]
