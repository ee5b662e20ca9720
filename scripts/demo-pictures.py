#!/usr/bin/env python3
"""Draws the demo library's pictures with ImageMagick's `convert`: quiet landscapes, each from
a palette and a seed, so every run draws the same ones.

    demo-pictures.py <folder>

File names follow demo_library's rule: "<order> <title> #<tag>.png"; a sub-folder is a
collection.
"""
import math
import random
import subprocess
import sys
from pathlib import Path

# (collection or "", title, tags, width, height, sky top, sky bottom, sun, hills front to back)
PICTURES = [
    ("", "Harbour at dusk", ["sea", "evening"], 900, 600,
     "#2b2d5c", "#f08a5d", "#ffd56b", ["#1b1b3a", "#3a2f5b", "#6b4a7a"]),
    ("", "Morning fog", ["mist"], 640, 860,
     "#c9d6df", "#f4efe6", "#fff7e0", ["#7d8e95", "#9fb0b5", "#c3cfd1"]),
    ("", "Red dunes", ["desert"], 960, 540,
     "#f6c28b", "#fbe3c5", "#fff2d6", ["#a4402b", "#c7623a", "#dc8a55"]),
    ("Travel", "Alpine lake", ["mountains", "lake"], 900, 600,
     "#4a90c2", "#c4e2f2", "#ffffff", ["#1f3b4d", "#2f5d62", "#5e8c7e"]),
    ("Travel", "Night train window", ["night"], 720, 720,
     "#0b1026", "#2a3b6e", "#f5f3ce", ["#06070f", "#111a33", "#1d2a52"]),
    ("Travel", "Olive grove", ["summer"], 860, 560,
     "#9cc9e8", "#f1f4e0", "#fffbe6", ["#4d5a2a", "#6f7d3a", "#98a35a"]),
    ("Travel", "Coast road", ["sea"], 600, 800,
     "#6fb1d9", "#e8f3f8", "#fffde8", ["#2d6e7e", "#3f8f8f", "#8fc1b5"]),
    ("Studio", "Palette study, ochre", ["colour"], 800, 800,
     "#e9d8a6", "#f7efd8", "#ca6702", ["#94531c", "#bb7e3c", "#d9a95b"]),
    ("Studio", "Blue hour", ["colour", "evening"], 960, 600,
     "#14213d", "#5c6ea8", "#e5e5f7", ["#0d1529", "#1f2d57", "#3a4c85"]),
    ("Studio", "Green study", ["colour"], 700, 900,
     "#d8f3dc", "#f4fbf5", "#fefae0", ["#1b4332", "#2d6a4f", "#52b788"]),
    ("Reading", "Autumn forest", ["autumn"], 900, 620,
     "#f4a259", "#f9dcb3", "#fff1cc", ["#5b2a1a", "#8c3b1f", "#bc5a2b"]),
    ("Reading", "Winter field", ["winter", "snow"], 960, 560,
     "#b8c6db", "#f5f7fa", "#ffffff", ["#8e9aaf", "#cbd2e0", "#e8ecf3"]),
    ("", "Pink evening", ["evening"], 620, 820,
     "#5e3c7a", "#f7a1a1", "#ffe0b3", ["#2e1f3d", "#5a3460", "#8f5a80"]),
    ("", "Volcano ridge", ["mountains"], 980, 580,
     "#30343f", "#e07a5f", "#f2cc8f", ["#161616", "#2b2b2b", "#4a3f3a"]),
    ("", "Tidal flats", ["sea", "morning"], 880, 520,
     "#a2d2ff", "#fdf0d5", "#fff8e7", ["#5e7c8a", "#88a7b3", "#b9d1d9"]),
    ("", "Lavender rows", ["summer", "colour"], 760, 760,
     "#b8a1e3", "#fbe7f0", "#fff5e1", ["#4b2c6e", "#6f4a9c", "#9b7fcf"]),
]


def ridge(rng, width, height, base, amplitude):
    """A hill line across the picture, as polygon points closed along the bottom."""
    waves = [(rng.uniform(0.6, 2.4), rng.uniform(0, math.tau), rng.uniform(0.3, 1.0))
             for _ in range(3)]
    points = []
    steps = 48
    for i in range(steps + 1):
        x = width * i / steps
        y = base
        for frequency, phase, weight in waves:
            y += amplitude * weight * math.sin(frequency * math.tau * x / width + phase) / 2
        points.append(f"{x:.0f},{y:.0f}")
    points += [f"{width},{height}", f"0,{height}"]
    return " ".join(points)


def draw(path, picture, seed):
    _, _, _, width, height, top, bottom, sun, hills = picture
    rng = random.Random(seed)
    sun_x = rng.uniform(0.2, 0.8) * width
    sun_y = rng.uniform(0.18, 0.4) * height
    radius = min(width, height) * rng.uniform(0.06, 0.11)
    args = ["convert", "-size", f"{width}x{height}", f"gradient:{top}-{bottom}",
            "-fill", sun, "-draw", f"circle {sun_x:.0f},{sun_y:.0f} {sun_x + radius:.0f},{sun_y:.0f}"]
    # Back to front: the farthest hill is the palest and highest.
    for depth, colour in enumerate(reversed(hills)):
        base = height * (0.52 + 0.13 * depth)
        amplitude = height * (0.16 - 0.03 * depth)
        args += ["-fill", colour, "-draw", f"polygon {ridge(rng, width, height, base, amplitude)}"]
    args += ["-strip", str(path)]
    subprocess.run(args, check=True)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: demo-pictures.py <folder>")
    folder = Path(sys.argv[1])
    for order, picture in enumerate(PICTURES, 1):
        collection, title, tags = picture[0], picture[1], picture[2]
        target = folder / collection if collection else folder
        target.mkdir(parents=True, exist_ok=True)
        name = f"{order:02d} {title}" + "".join(f" #{tag}" for tag in tags) + ".png"
        draw(target / name, picture, order)


if __name__ == "__main__":
    main()
