#!/usr/bin/python3
"""Draws every gauge's artwork from its description (art/<gauge>.toml) and renders it.

Each description names the panel's size, its bitmap ids and what is painted on it: engraved
labels, group frames, display windows, push-buttons and the lamps with their four images. From it
this draws SVG pictures, one per bitmap (the day face, the lit face as the same panel by night, and
each lamp image), renders them with rsvg-convert and writes

  OUT/<gauge>/<id>.svg        the drawings, for a look or an edit
  OUT/<gauge>/<id>.bmp        24-bit bitmaps, pure black only where the gauge is transparent
  OUT/<gauge>.rc              the gauge file's BITMAP resources, for windres
  ARTWORK/<gauge>/<id>.png    the images the viewer draws the panels with
  ARTWORK/pictures/<gauge>.png, ARTWORK/pictures/<gauge>-night.png
                              the panel as a user sees it, by day and by night
  ARTWORK/manifest.json       every bitmap: gauge, id, size, what it shows and its image

  render.py --out OUT --artwork ARTWORK art/deckbar.toml art/rampdesk.toml ...
"""

import argparse
import html
import json
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib

from PIL import Image

FONT = "DejaVu Sans Condensed, DejaVu Sans, sans-serif"
LABEL_SIZE = 8  # the engraved labels' size unless a description or an item names its own
LEGEND_SIZE = 7  # the legends' on the caps, likewise

# The two looks of every panel. The lit face is the night look of the day face: the same drawing
# with a dark plate and backlit (glowing) legends.
DAY = {
    "plate_top": "#6b747c", "plate_bottom": "#59626a", "plate_edge": "#24282c",
    "plate_light": "#8d969e", "plate_shade": "#434a51",
    "label": "#f4f4ef", "glow": None, "groove": "#3e454b", "groove_light": "#89929a",
    "screw": "#9aa2a9", "screw_edge": "#33393e", "screw_slot": "#4b5258",
    "window": "#0d0f11", "window_edge": "#1b1f23", "window_light": "#8a939b",
    "cap_top": "#4d545b", "cap_bottom": "#343a40", "cap_edge": "#1c2024", "cap_light": "#737b83",
    "legend": "#f1f1ec", "glyph": "#f1f1ec",
    "lens": "#1c1f22", "lens_edge": "#0f1113", "idle_legend": "#a3a9ae",
}
NIGHT = {
    "plate_top": "#2a2f34", "plate_bottom": "#22262b", "plate_edge": "#111315",
    "plate_light": "#3a4046", "plate_shade": "#1a1d20",
    "label": "#ffd98c", "glow": "#ffb640", "groove": "#15181b", "groove_light": "#3a4046",
    "screw": "#4a5157", "screw_edge": "#15181b", "screw_slot": "#23272b",
    "window": "#060708", "window_edge": "#0e1012", "window_light": "#3a4046",
    "cap_top": "#2b3035", "cap_bottom": "#1f2327", "cap_edge": "#0e1012", "cap_light": "#3b4147",
    "legend": "#ffd98c", "glyph": "#ffd98c",
    "lens": "#141618", "lens_edge": "#08090a", "idle_legend": "#8a7446",
}

# Lit colours of the lamps: (legend, lens tint) by day and by night.
LAMP_COLOURS = {
    "green": ("#5dff92", "#124d27"),
    "amber": ("#ffc24a", "#523709"),
    "blue": ("#84ddff", "#0e4057"),
    "white": ("#ffffff", "#4a4e55"),
}
KEY_COLOURS = {  # cap gradient top, bottom, edge, lit (night) top, bottom
    "green": ("#33a856", "#1d7436", "#0f3d1c", "#46d46e", "#249448"),
    "red": ("#c83a32", "#8e2019", "#4a100c", "#f0524a", "#b42a22"),
}
PRESSED = ("#8c9298", "#6e747a", "#3d4246")
PRESSED_NIGHT = ("#50565b", "#3f444a", "#202326")

LAMP_IMAGES = ("idle by day", "idle at night", "active by day", "active at night")


class DescriptionError(Exception):
    pass


def esc(s):
    return html.escape(str(s), quote=True)


def box_of(item, key="box"):
    b = item.get(key)
    if not (isinstance(b, list) and len(b) == 4 and all(isinstance(v, int) for v in b)):
        raise DescriptionError(f"'{key}' must be [x, y, w, h] in whole pixels, found {b!r}")
    return b


def point_of(item, key):
    p = item.get(key)
    if not (isinstance(p, list) and len(p) == 2 and all(isinstance(v, (int, float)) for v in p)):
        raise DescriptionError(f"'{key}' must be [x, y], found {p!r}")
    return p


class Svg:
    """One picture: a list of SVG elements and the definitions they use."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.defs, self.body, self._ids = [], [], 0

    def new_id(self, stem):
        self._ids += 1
        return f"{stem}{self._ids}"

    def gradient(self, top, bottom):
        gid = self.new_id("g")
        self.defs.append(f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
                         f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
                         '</linearGradient>')
        return f"url(#{gid})"

    def glow_filter(self, radius):
        fid = self.new_id("f")
        self.defs.append(f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
                         f'<feGaussianBlur stdDeviation="{radius}"/></filter>')
        return f"url(#{fid})"

    def add(self, element):
        self.body.append(element)

    def text(self, x, y, s, size, fill, anchor="middle", glow=None, weight="bold"):
        lines = str(s).split("\n")
        step = size * 1.08
        top = y - step * (len(lines) - 1) / 2  # y is the middle line's baseline
        for i, line in enumerate(lines):
            ly = top + i * step
            attrs = (f'x="{x:.2f}" y="{ly:.2f}" font-family="{FONT}" font-weight="{weight}" '
                     f'font-size="{size}" text-anchor="{anchor}"')
            if glow:
                self.add(f'<text {attrs} fill="{glow}" opacity="0.75" filter="{self.glow_filter(0.9)}">'
                         f'{esc(line)}</text>')
            self.add(f'<text {attrs} fill="{fill}">{esc(line)}</text>')

    def centred_text(self, x, y, w, h, s, size, fill, glow=None):
        # Baseline so that capitals sit in the middle of the box (cap height about 0.72 em).
        self.text(x + w / 2, y + h / 2 + size * 0.36, s, size, fill, "middle", glow)

    def svg(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.width}" height="{self.height}" '
                f'viewBox="0 0 {self.width} {self.height}" shape-rendering="geometricPrecision">\n'
                f'<defs>{"".join(self.defs)}</defs>\n' + "\n".join(self.body) + "\n</svg>\n")


# --- The face ---------------------------------------------------------------------------------

def draw_plate(svg, look, w, h):
    svg.add(f'<rect x="0" y="0" width="{w}" height="{h}" fill="{svg.gradient(look["plate_top"], look["plate_bottom"])}"/>')
    svg.add(f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" fill="none" stroke="{look["plate_edge"]}"/>')
    svg.add(f'<path d="M1.5 {h - 2} V1.5 H{w - 2}" fill="none" stroke="{look["plate_light"]}"/>')
    svg.add(f'<path d="M{w - 1.5} 2 V{h - 1.5} H2" fill="none" stroke="{look["plate_shade"]}"/>')


def draw_screw(svg, look, x, y, r=3.0):
    svg.add(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{look["screw"]}" stroke="{look["screw_edge"]}" stroke-width="0.8"/>')
    svg.add(f'<path d="M{x - r * 0.7:.2f} {y + r * 0.7:.2f} L{x + r * 0.7:.2f} {y - r * 0.7:.2f}" '
            f'stroke="{look["screw_slot"]}" stroke-width="1"/>')


def draw_label(svg, look, item):
    x, y = point_of(item, "at")
    svg.text(x, y, item["text"], item.get("size", 8), look["label"], item.get("anchor", "middle"), look["glow"])


def draw_group(svg, look, item):
    x, y, w, h = box_of(item)
    caption = item.get("caption", "")
    size = item.get("size", LABEL_SIZE - 1)
    gap = len(caption) * size * 0.62 + 6 if caption else 0
    cx = x + w / 2
    for colour, d in ((look["groove"], 0), (look["groove_light"], 1)):
        path = (f'M{cx - gap / 2:.1f} {y + 0.5 + d} H{x + 0.5 + d} V{y + h - 0.5 + d} H{x + w - 0.5 + d} '
                f'V{y + 0.5 + d} H{cx + gap / 2:.1f}')
        svg.add(f'<path d="{path}" fill="none" stroke="{colour}" stroke-width="1"/>')
    if caption:
        svg.text(cx, y + size * 0.36 + 0.5, caption, size, look["label"], "middle", look["glow"])


def draw_rule(svg, look, item):
    (x1, y1), (x2, y2) = point_of(item, "from"), point_of(item, "to")
    vertical = x1 == x2
    dx, dy = (1, 0) if vertical else (0, 1)
    svg.add(f'<line x1="{x1 + 0.5}" y1="{y1 + 0.5}" x2="{x2 + 0.5}" y2="{y2 + 0.5}" stroke="{look["groove"]}"/>')
    svg.add(f'<line x1="{x1 + 0.5 + dx}" y1="{y1 + 0.5 + dy}" x2="{x2 + 0.5 + dx}" y2="{y2 + 0.5 + dy}" '
            f'stroke="{look["groove_light"]}"/>')


def label_beside(svg, look, item, box):
    """The engraved label of a window or button, on the side the description names."""
    label = item.get("label")
    if not label:
        return
    x, y, w, h = box
    size = item.get("label_size", LABEL_SIZE)
    side = item.get("side", "left")
    gap = item.get("gap", 5)
    lines = label.count("\n") + 1
    if side == "left":
        svg.text(x - gap, y + h / 2 + size * 0.36, label, size, look["label"], "end", look["glow"])
    elif side == "right":
        svg.text(x + w + gap, y + h / 2 + size * 0.36, label, size, look["label"], "start", look["glow"])
    elif side == "above":
        svg.text(x + w / 2, y - gap - size * 1.08 * (lines - 1) / 2, label, size, look["label"], "middle", look["glow"])
    elif side == "below":
        svg.text(x + w / 2, y + h + gap + size * 0.72 + size * 1.08 * (lines - 1) / 2, label, size, look["label"],
                 "middle", look["glow"])
    else:
        raise DescriptionError(f"side '{side}' is not left, right, above or below")


SAMPLE_FONT = "DejaVu Sans Mono, monospace"
SAMPLE_COLOUR = "#ffff80"  # the gauges' pale yellow, RGB(255,255,128)


def draw_window(svg, look, item, samples=False):
    box = box_of(item)
    x, y, w, h = box
    svg.add(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{look["window"]}"/>')
    # Recessed: dark above and left, a light lip below and right.
    svg.add(f'<path d="M{x + 0.5} {y + h - 1} V{y + 0.5} H{x + w - 1}" fill="none" stroke="{look["window_edge"]}" stroke-width="1"/>')
    svg.add(f'<path d="M{x + w - 0.5} {y + 1} V{y + h - 0.5} H{x + 1}" fill="none" stroke="{look["window_light"]}" stroke-width="1"/>')
    label_beside(svg, look, item, box)
    if samples and item.get("sample"):
        # Only in the pictures: a text such as the gauge writes there, so that the picture shows
        # the panel in use.
        sx = x + item.get("sample_x", 6)
        svg.add(f'<text x="{sx}" y="{y + h / 2 + 6:.1f}" font-family="{SAMPLE_FONT}" font-size="{item.get("sample_size", 17)}" '
                f'fill="{SAMPLE_COLOUR}">{esc(item["sample"])}</text>')


def cap(svg, look, x, y, w, h, radius=2.5, top=None, bottom=None, edge=None, light=None):
    fill = svg.gradient(top or look["cap_top"], bottom or look["cap_bottom"])
    svg.add(f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="{radius}" fill="{fill}" '
            f'stroke="{edge or look["cap_edge"]}" stroke-width="1"/>')
    svg.add(f'<path d="M{x + 2} {y + h - 3} V{y + 2.5} Q{x + 2} {y + 1.5} {x + 3} {y + 1.5} H{x + w - 3}" fill="none" '
            f'stroke="{light or look["cap_light"]}" stroke-width="1"/>')


def draw_button(svg, look, item):
    box = box_of(item)
    x, y, w, h = box
    shape = item.get("shape", "cap")
    cap(svg, look, x, y, w, h)
    glyph = look["glyph"]
    cx, cy = x + w / 2, y + h / 2
    if shape == "arrow-left" or shape == "arrow-right":
        s = min(w, h) * 0.28
        sign = -1 if shape == "arrow-left" else 1
        pts = f"{cx + sign * s:.1f},{cy:.1f} {cx - sign * s * 0.8:.1f},{cy - s:.1f} {cx - sign * s * 0.8:.1f},{cy + s:.1f}"
        if look["glow"]:
            svg.add(f'<polygon points="{pts}" fill="{look["glow"]}" opacity="0.7" filter="{svg.glow_filter(1)}"/>')
        svg.add(f'<polygon points="{pts}" fill="{glyph}"/>')
    elif shape == "close":
        s = min(w, h) * 0.22
        d = f"M{cx - s:.1f} {cy - s:.1f} L{cx + s:.1f} {cy + s:.1f} M{cx + s:.1f} {cy - s:.1f} L{cx - s:.1f} {cy + s:.1f}"
        if look["glow"]:
            svg.add(f'<path d="{d}" stroke="{look["glow"]}" stroke-width="3" opacity="0.6" filter="{svg.glow_filter(1)}"/>')
        svg.add(f'<path d="{d}" stroke="{glyph}" stroke-width="2" stroke-linecap="round"/>')
    elif shape == "minus":
        s = min(w, h) * 0.25
        svg.add(f'<path d="M{cx - s:.1f} {cy:.1f} H{cx + s:.1f}" stroke="{glyph}" stroke-width="2.5" stroke-linecap="round"/>')
    elif shape != "cap":
        raise DescriptionError(f"button shape '{shape}' is not cap, arrow-left, arrow-right, close or minus")
    legend = item.get("legend")
    if legend:
        # A spare cap that does nothing shows its legend unlit.
        colour, glow = (look["idle_legend"], None) if item.get("inactive") else (look["legend"], look["glow"])
        svg.centred_text(x, y, w, h, legend, item.get("legend_size", LEGEND_SIZE), colour, glow)
    label_beside(svg, look, item, box)


def draw_face(desc, look, samples=False):
    w, h = desc["size"]
    svg = Svg(w, h)
    if desc.get("transparent"):
        return svg  # nothing drawn: pure black, the panel behind shows through
    draw_plate(svg, look, w, h)
    inset = desc.get("screw_inset", 5)
    if inset:
        for sx, sy in ((inset, inset), (w - inset, inset), (inset, h - inset), (w - inset, h - inset)):
            draw_screw(svg, look, sx, sy)
    for item in desc.get("group", []):
        draw_group(svg, look, item)
    for item in desc.get("rule", []):
        draw_rule(svg, look, item)
    for item in desc.get("window", []):
        draw_window(svg, look, item, samples)
    for item in desc.get("button", []):
        draw_button(svg, look, item)
    for item in desc.get("label", []):
        draw_label(svg, look, item)
    return svg


# --- Lamps ------------------------------------------------------------------------------------

def draw_key(svg, lamp, active, night):
    w, h = lamp["size"]
    top, bottom, edge, lit_top, lit_bottom = KEY_COLOURS[lamp["colour"]]
    if active:
        top, bottom, edge = PRESSED_NIGHT if night else PRESSED
        light = "#9aa0a5" if not night else "#5b6166"
        svg.add(f'<rect x="0" y="0" width="{w}" height="{h}" fill="#101214"/>')
        cap(svg, DAY, 1, 2, w - 2, h - 2, radius=4, top=top, bottom=bottom, edge=edge, light=light)
        legend = "#2a2e32" if not night else "#8a8f94"
    else:
        if night:
            top, bottom = lit_top, lit_bottom
        svg.add(f'<rect x="0" y="0" width="{w}" height="{h}" fill="#101214"/>')
        if night:
            svg.add(f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="5" fill="{lit_top}" opacity="0.5" '
                    f'filter="{svg.glow_filter(1.2)}"/>')
        cap(svg, DAY, 1, 0, w - 2, h - 2, radius=4, top=top, bottom=bottom, edge=edge,
            light="#ffffff80" if not night else "#ffffffa0")
        legend = "#f4fff6" if lamp["colour"] == "green" else "#fff4f2"
    if lamp.get("legend"):
        svg.text(w / 2, 9 + (1 if active else 0), lamp["legend"], lamp.get("legend_size", 7), legend)


def draw_annunciator(svg, lamp, active, night):
    w, h = lamp["size"]
    look = NIGHT if night else DAY
    lit, tint = LAMP_COLOURS[lamp["colour"]]
    svg.add(f'<rect x="0" y="0" width="{w}" height="{h}" fill="{look["cap_edge"]}"/>')
    svg.add(f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" fill="{look["cap_light"]}"/>')
    lens = svg.gradient(tint, tint) if active else look["lens"]
    svg.add(f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" fill="{lens}" stroke="{look["lens_edge"]}" stroke-width="0.8"/>')
    size = lamp.get("legend_size", 8)
    if active:
        svg.centred_text(0, 0, w, h, lamp["legend"], size, lit, glow=lit)
    else:
        svg.centred_text(0, 0, w, h, lamp["legend"], size, look["idle_legend"], glow=look["glow"] and "#6a5020")


def draw_lamp_image(lamp, index):
    w, h = lamp["size"]
    svg = Svg(w, h)
    active, night = index >= 2, index % 2 == 1
    style = lamp.get("style", "annunciator")
    if style == "key":
        if lamp.get("colour") not in KEY_COLOURS:
            raise DescriptionError(f"lamp {lamp['name']}: key colour must be one of {sorted(KEY_COLOURS)}")
        draw_key(svg, lamp, active, night)
    elif style == "annunciator":
        if lamp.get("colour") not in LAMP_COLOURS:
            raise DescriptionError(f"lamp {lamp['name']}: colour must be one of {sorted(LAMP_COLOURS)}")
        draw_annunciator(svg, lamp, active, night)
    else:
        raise DescriptionError(f"lamp {lamp['name']}: style '{style}' is not key or annunciator")
    return svg


def panel_picture(desc, face_svg, lamps, night):
    """The panel as a user sees it: the face with every lamp idle drawn over it."""
    w, h = desc["size"]
    svg = Svg(w, h)
    svg.defs = list(face_svg.defs)
    svg.body = list(face_svg.body)
    svg._ids = face_svg._ids
    for lamp, images in lamps:
        x, y = lamp["at"]
        image = images[1 if night else 0]
        # Each lamp's own definitions get a prefix, so that ids stay unique in the picture.
        prefix = f"l{lamp['id']}"
        body = "\n".join(image.body).replace('id="', f'id="{prefix}').replace("url(#", f"url(#{prefix}")
        defs = "".join(image.defs).replace('id="', f'id="{prefix}').replace("url(#", f"url(#{prefix}")
        svg.defs.append(defs)
        svg.add(f'<g transform="translate({x},{y})">{body}</g>')
    return svg


# --- Rendering --------------------------------------------------------------------------------

RSVG_CONVERT = "rsvg-convert"


def render_png(svg_file, png_file):
    result = subprocess.run([RSVG_CONVERT, "--format=png", "--output", png_file, svg_file],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise DescriptionError(f"rsvg-convert failed on {svg_file}: {result.stderr.strip()}")


def write_bmp(png_file, bmp_file, size):
    """24-bit bitmap: a pixel at least half covered takes its colour over near-black, never pure
    black (the simulator does not draw pure black); a pixel less than half covered is pure black,
    so the panel behind shows through it."""
    image = Image.open(png_file).convert("RGBA")
    if image.size != tuple(size):
        raise DescriptionError(f"{png_file} came out {image.size[0]} x {image.size[1]}, not {size[0]} x {size[1]}")
    out = []
    for r, g, b, a in image.getdata():
        if a < 128:
            out.append((0, 0, 0))
            continue
        # Over RGB(1,1,1), then lifted off pure black.
        r, g, b = ((c * a + 255 - a) // 255 for c in (r, g, b))
        out.append((r, g, b) if (r, g, b) != (0, 0, 0) else (1, 1, 1))
    bitmap = Image.new("RGB", image.size)
    bitmap.putdata(out)
    bitmap.save(bmp_file, format="BMP")


# What a description may say, so that a misspelt key is an error rather than a silent default.
KEYS = {
    "": {"size", "face", "lit", "transparent", "base", "screw_inset", "label_size", "legend_size",
         "label", "group", "rule", "window", "button", "lamp"},
    "label": {"text", "at", "size", "anchor"},
    "group": {"box", "caption", "size"},
    "rule": {"from", "to"},
    "window": {"box", "label", "side", "gap", "label_size", "sample", "sample_x", "sample_size"},
    "button": {"box", "shape", "legend", "legend_size", "inactive", "label", "side", "gap", "label_size"},
    "lamp": {"name", "id", "at", "size", "style", "colour", "legend", "legend_size"},
}


def check_keys(desc):
    unknown = set(desc) - KEYS[""]
    if unknown:
        raise DescriptionError(f"unknown keys {sorted(unknown)}")
    for kind in ("label", "group", "rule", "window", "button", "lamp"):
        items = desc.get(kind, [])
        if not isinstance(items, list):
            raise DescriptionError(f"'{kind}' must be a list of [[{kind}]] tables")
        for n, item in enumerate(items, 1):
            unknown = set(item) - KEYS[kind]
            if unknown:
                raise DescriptionError(f"[[{kind}]] number {n} has unknown keys {sorted(unknown)}")


def read_description(path):
    with open(path, "rb") as f:
        desc = tomllib.load(f)
    base = desc.get("base")
    if base:
        # A variant of another panel: its description, with this one's keys in place of the base's.
        with open(os.path.join(os.path.dirname(path), base + ".toml"), "rb") as f:
            merged = tomllib.load(f)
        merged.update({k: v for k, v in desc.items() if k != "base"})
        desc = merged
    check_keys(desc)
    size = desc.get("size")
    if not (isinstance(size, list) and len(size) == 2 and all(isinstance(v, int) and v > 0 for v in size)):
        raise DescriptionError(f"'size' must be [width, height] in pixels, found {size!r}")
    if not isinstance(desc.get("face"), int):
        raise DescriptionError("'face' must be the face bitmap's resource id")
    return desc


def render_gauge(name, desc, out_dir, art_dir, work):
    global LABEL_SIZE, LEGEND_SIZE
    LABEL_SIZE = desc.get("label_size", 8)
    LEGEND_SIZE = desc.get("legend_size", 7)
    os.makedirs(os.path.join(out_dir, name), exist_ok=True)
    os.makedirs(os.path.join(art_dir, name), exist_ok=True)
    w, h = desc["size"]
    bitmaps = []  # (id, width, height, what, svg, extra)

    bitmaps.append((desc["face"], w, h, "face", draw_face(desc, DAY), {}))
    if "lit" in desc:
        bitmaps.append((desc["lit"], w, h, "lit face", draw_face(desc, NIGHT), {}))
    lamps = []
    for lamp in desc.get("lamp", []):
        for key in ("name", "id", "at", "size"):
            if key not in lamp:
                raise DescriptionError(f"a lamp has no '{key}'")
        images = [draw_lamp_image(lamp, i) for i in range(4)]
        lamps.append((lamp, images))
        lw, lh = lamp["size"]
        x, y = lamp["at"]
        if x < 0 or y < 0 or x + lw > w or y + lh > h:
            raise DescriptionError(f"lamp {lamp['name']} at ({x},{y}) {lw} x {lh} lies outside the {w} x {h} face")
        for i, image in enumerate(images):
            bitmaps.append((lamp["id"] + i, lw, lh, f"{lamp['name']} lamp, {LAMP_IMAGES[i]}", image,
                            {"lamp": lamp["name"], "first": lamp["id"], "index": i, "x": x, "y": y}))

    ids = [b[0] for b in bitmaps]
    if len(set(ids)) != len(ids):
        raise DescriptionError(f"bitmap ids repeat: {sorted(i for i in ids if ids.count(i) > 1)}")

    entries = []
    rc_lines = [f"// Generated by art/render.py from art/{name}.toml; do not edit.\n"]
    for bid, bw, bh, what, svg, extra in bitmaps:
        svg_file = os.path.join(out_dir, name, f"{bid}.svg")
        png_file = os.path.join(art_dir, name, f"{bid}.png")
        bmp_file = os.path.join(out_dir, name, f"{bid}.bmp")
        with open(svg_file, "w", encoding="utf-8") as f:
            f.write(svg.svg())
        render_png(svg_file, png_file)
        write_bmp(png_file, bmp_file, (bw, bh))
        rc_lines.append(f'{bid} BITMAP "{bmp_file}"\n')
        entry = {"id": bid, "width": bw, "height": bh, "what": what, "image": f"{name}/{bid}.png",
                 "transparent": bool(desc.get("transparent"))}
        entry.update(extra)
        entries.append(entry)
    with open(os.path.join(out_dir, f"{name}.rc"), "w", encoding="utf-8") as f:
        f.write("".join(rc_lines))

    # Pictures of the panel as a user sees it, for the install guide; none of a gauge that shows
    # nothing.
    pictures = {}
    if not desc.get("transparent"):
        os.makedirs(os.path.join(art_dir, "pictures"), exist_ok=True)
        for key, look, at_night in (("picture", DAY, False), ("night_picture", NIGHT, True)):
            if at_night and "lit" not in desc:
                continue
            face = draw_face(desc, look, samples=True)
            file = f"pictures/{name}-night.png" if at_night else f"pictures/{name}.png"
            svg_file = os.path.join(work, os.path.basename(file) + ".svg")
            with open(svg_file, "w", encoding="utf-8") as f:
                f.write(panel_picture(desc, face, lamps, at_night).svg())
            render_png(svg_file, os.path.join(art_dir, file))
            pictures[key] = file

    gauge = {"width": w, "height": h, "face": desc["face"], "bitmaps": entries}
    if "lit" in desc:
        gauge["lit_face"] = desc["lit"]
    gauge.update(pictures)
    return gauge


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="folder for the drawings, bitmaps and resource files")
    parser.add_argument("--artwork", required=True, help="folder for the images and the manifest")
    parser.add_argument("--rsvg-convert", default="rsvg-convert", help="the SVG renderer")
    parser.add_argument("descriptions", nargs="+", help="art/<gauge>.toml files")
    args = parser.parse_args()
    # Both folders are the render's own: nothing of an earlier drawing stays behind.
    for folder in (args.out, args.artwork):
        shutil.rmtree(folder, ignore_errors=True)
    global RSVG_CONVERT
    RSVG_CONVERT = args.rsvg_convert
    os.makedirs(args.out, exist_ok=True)
    os.makedirs(args.artwork, exist_ok=True)
    gauges = {}
    with tempfile.TemporaryDirectory() as work:
        for path in sorted(args.descriptions):
            name = os.path.splitext(os.path.basename(path))[0]
            try:
                gauges[name] = render_gauge(name, read_description(path), args.out, args.artwork, work)
            except (DescriptionError, tomllib.TOMLDecodeError, KeyError, OSError) as e:
                print(f"{path}: {e}", file=sys.stderr)
                return 1
    manifest = {"format": 1, "gauges": gauges}
    # Written last and always: the build takes it as the mark that every image is new.
    with open(os.path.join(args.artwork, "manifest.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(manifest, indent=1) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
