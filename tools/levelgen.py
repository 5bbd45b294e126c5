#!/usr/bin/env python3
"""Writes every level template content/Quiverfall/Prefabs/map/Map_<n>.json from the level table.

The table is content/levels/levels.json: one short entry per level (track corners, events along
the track, podium strength, theme). The same table always gives the same files, byte for byte,
from any checkout and any working folder. It also sets the map count `all_` in
content/Quiverfall/Prefabs/Holder.json, so the game wraps after the last map of the table.

    python3 tools/levelgen.py            # writes every map and the map count
    python3 tools/levelgen.py --check    # writes nothing; fails when a file differs from the table
    python3 tools/levelgen.py --predict  # writes nothing; prints what the best and worst player
                                         # would get by the count rules (a design aid: the
                                         # validator, quiverfall --validate-levels, flies the game)

docs/levels.md describes the table.

Sections: table checks; track (corners -> quadratic segments -> road pieces); placing along the
track; gates and squads; podium staircase; scenery; markers; the count-rule prediction; output.
"""
import argparse
import json
import math
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "content"))
TABLE = os.path.join(CONTENT, "levels", "levels.json")
THEMES = os.path.join(CONTENT, "data", "themes.json")
MAP_DIR = os.path.join(CONTENT, "Quiverfall", "Prefabs", "map")
HOLDER = os.path.join(CONTENT, "Quiverfall", "Prefabs", "Holder.json")

SAMPLES = 10              # points per segment the game samples, t = 0.1 .. 1.0
PLACE_SAMPLES = 200       # finer samples for placing objects at a distance along the track
ROAD_WIDTH = 7.0          # the steering band is +-2 plus the swarm's own radius
LANE = 1.5                # a lane's centre, either side of the road's middle
CHECK_BEFORE_END = 6.0    # the check line stands this far before the track's end
PODIUM_AREA = 70.0        # from the track's end to the destination behind the top step
STEP_SPACING = 3.2        # podium steps along z
STEPS = 21                # X1.0 .. X5.0
SPEED = 8.0               # track units per second
INT32_MAX = 2 ** 31 - 1

# Squad kinds: template class, coin value at coin level 1, extra coins per level, figure height.
SQUAD = {"S": ("EnemySoldier", 10, 2, 2.4), "G": ("EnemySergeant", 25, 5, 3.0),
         "L": ("EnemyLieutenants", 50, 10, 3.6)}
FULL_WIDTH = 6.5          # a track squad's collider: it holds the whole road
LANE_WIDTH = 2.0          # a squad standing in one lane: the swarm passes beside it
GATE = {"+": "Increase", "-": "Reduce", "X": "Multiply", "/": "Division"}

# Scenery. Every object is drawn every frame, so a map keeps to a few hundred of them.
SCENERY_SEED = 7100       # + the level index
ROAD_CLEAR = ROAD_WIDTH / 2 + 1.4   # the ribbon's white edge and a verge stay bare
PODIUM_CLEAR = 6.6        # the podium steps are 10 wide, the finish arch a little wider
ROWS = [(4.5, 5.2, 8.0), (6.0, 9.0, 16.0)]  # (spacing along the road, nearest, farthest offset)
FOOTPRINT = {"TreeRound": 1.0, "TreePine": 1.0, "Bush": 0.8, "Rock": 0.9}
SCALE = {"TreeRound": (0.9, 1.35), "TreePine": (0.9, 1.5), "Bush": (0.8, 1.3), "Rock": (0.7, 1.4)}
ARCH_SCALE = 1.45         # the 7-wide arch spread over the 10-wide podium steps


class TableError(Exception):
    pass


# ---- table checks -------------------------------------------------------------------------

def whole(value, low, high, where):
    if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high:
        raise TableError("%s: needs a whole number from %d to %d, not %r" % (where, low, high, value))
    return value


def number(value, low, high, where):
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not low <= value <= high:
        raise TableError("%s: needs a number from %g to %g, not %r" % (where, low, high, value))
    return float(value)


def parse_gate(text, where):
    """'+10' -> ('Increase', 10). Operands are kept small: counts stay far inside 32 bits."""
    if len(text) < 2 or text[0] not in GATE:
        raise TableError("%s: '%s' is no gate (+N, -N, XN or /N)" % (where, text))
    if not text[1:].isdigit():
        raise TableError("%s: '%s' needs a whole number after its sign" % (where, text))
    kind = GATE[text[0]]
    limit = 9 if kind in ("Multiply", "Division") else 500
    return ("gate", kind, whole(int(text[1:]), 1 if kind != "Division" else 2, limit, where + " " + text))


def parse_squad(text, where):
    """'G12' -> ('squad', 'G', 12)."""
    if len(text) < 2 or text[0] not in SQUAD or not text[1:].isdigit():
        raise TableError("%s: '%s' is no squad (S, G or L and its hit points)" % (where, text))
    return ("squad", text[0], whole(int(text[1:]), 1, 2000, where + " " + text))


def parse_side(text, where):
    return parse_squad(text, where) if text[:1] in SQUAD else parse_gate(text, where)


def parse_event(event, where):
    """[distance, "A|B ~T"] -> (distance, kind, ...): a pair of two sides or a full-width squad."""
    if not isinstance(event, list) or len(event) != 2 or not isinstance(event[1], str):
        raise TableError("%s: an event is [distance, \"text\"], not %r" % (where, event))
    distance = number(event[0], 5, 2000, where + " distance")
    text = event[1].strip()
    sweep = 0
    if "~" in text:
        text, _, t = text.partition("~")
        text = text.strip()
        try:
            sweep = float(t)
        except ValueError:
            raise TableError("%s: '~%s' needs a sweep time in seconds" % (where, t))
        number(sweep, 0.5, 20, where + " sweep time")
    if "|" in text:
        left, right = (s.strip() for s in text.split("|", 1))
        sides = (parse_side(left, where), parse_side(right, where))
        if sweep and any(s[0] == "squad" for s in sides):
            raise TableError("%s: only gates sweep; '%s' has a squad" % (where, text))
        return (distance, "pair", sides, sweep)
    if sweep:
        raise TableError("%s: a lone squad does not sweep" % where)
    return (distance, "squad", parse_squad(text, where))


def check_level(index, level, themes):
    where = "level %d" % index
    if not isinstance(level, dict):
        raise TableError(where + ": needs an object")
    if level.get("map") != index:
        raise TableError("%s: \"map\" must be %d (levels are listed in map order)" % (where, index))
    theme = level.get("theme")
    if theme not in themes:
        raise TableError("%s: theme %r is not in %s" % (where, theme, os.path.relpath(THEMES)))
    corners = level.get("track")
    if not isinstance(corners, list) or len(corners) < 3:
        raise TableError(where + ": \"track\" needs 3 or more corners [x, z]")
    for c in corners:
        if not (isinstance(c, list) and len(c) == 2):
            raise TableError("%s: track corner %r is not [x, z]" % (where, c))
        number(c[0], -200, 200, where + " corner x")
        number(c[1], -50, 2000, where + " corner z")
    pieces = level.get("pieces")
    if not isinstance(pieces, list) or not pieces or sum(whole(p, 1, 20, where + " piece") for p in pieces) != len(corners) - 2:
        raise TableError("%s: \"pieces\" must add up to %d segments" % (where, len(corners) - 2))
    events = [parse_event(e, "%s event %d" % (where, k)) for k, e in enumerate(level.get("events", []))]
    podium = level.get("podium")
    if not isinstance(podium, dict):
        raise TableError(where + ": \"podium\" needs {\"hp\", \"grow\", \"coin\"}")
    whole(podium.get("hp"), 1, 200, where + " podium hp")
    whole(podium.get("grow"), 0, 50, where + " podium grow")
    whole(podium.get("coin", 1), 1, 100, where + " podium coin")
    return events


# ---- track ---------------------------------------------------------------------------------

def mid(a, b):
    return ((a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0)


def segments_of(polygon):
    """Quadratic segments (start, control, end) through a control polygon: every pair of edges
    makes one segment from the middle of one edge round the shared corner to the middle of the
    next, so segments join smoothly."""
    segs = []
    n = len(polygon)
    for k in range(1, n - 1):
        start = polygon[0] if k == 1 else mid(polygon[k - 1], polygon[k])
        end = polygon[-1] if k == n - 2 else mid(polygon[k], polygon[k + 1])
        segs.append((start, polygon[k], end))
    return segs


def bezier(t, s, c, e):
    u = 1.0 - t
    return (u * u * s[0] + 2 * t * u * c[0] + t * t * e[0], u * u * s[1] + 2 * t * u * c[1] + t * t * e[1])


def sample(segs):
    return [bezier(m / 10.0, *seg) for seg in segs for m in range(1, SAMPLES + 1)]


def r(v):
    return round(v, 4)


def r3(v):
    return round(v, 3)


def point(name, xz):
    return {"name": name, "transform": {"position": [r(xz[0]), 0, r(xz[1])]}}


def road(level):
    """The road pieces, the game's sampled track and its length. The track is shifted so that
    its first sampled point (t = 0.1 of the first segment) is the world origin: the swarm waits
    there and the camera takes its default pose from there."""
    polygon = [tuple(c) for c in level["track"]]
    segs = segments_of(polygon)
    first = sample(segs)[0]
    segs = [tuple((p[0] - first[0], p[1] - first[1]) for p in seg) for seg in segs]
    pts = sample(segs)
    length = sum(math.dist(pts[i - 1], pts[i]) for i in range(1, len(pts)))
    pieces, path_list, k = [], [], 0
    for p, count in enumerate(level["pieces"]):
        piece_name = "Road (%d)" % p
        seg_objects, refs = [], []
        for s in range(count):
            start, control, stop = segs[k]
            k += 1
            seg_name = "Segment (%d)" % s
            seg_objects.append({"name": seg_name, "children": [point("start", start), point("control", control),
                                                               point("end", stop)]})
            refs.append("Road/%s/%s" % (piece_name, seg_name))
        pieces.append({"name": piece_name, "components": [{"component": "RoadHelper", "helper": refs}],
                       "children": seg_objects})
        path_list.append("Road/" + piece_name)
    return pieces, path_list, pts, length


# ---- placing along the track ---------------------------------------------------------------

def placement_line(pieces):
    """The track as written in the map (rounded corners), finely sampled, with running distance."""
    pts = []
    for piece in pieces:
        for seg in piece["children"]:
            p0, p1, p2 = [c["transform"]["position"] for c in seg["children"]]
            for i in range(PLACE_SAMPLES):
                t = i / PLACE_SAMPLES
                pts.append([(1 - t) ** 2 * a + 2 * (1 - t) * t * b + t * t * c for a, b, c in zip(p0, p1, p2)])
    pts.append(p2)
    cum = [0.0]
    for a, b in zip(pts, pts[1:]):
        cum.append(cum[-1] + math.dist(a, b))
    return pts, cum


def at(line, d):
    """The point `d` units along the line and the road's heading there (degrees, 0 = +z)."""
    pts, cum = line
    for i in range(1, len(cum)):
        if cum[i] >= d:
            break
    a, b = pts[i - 1], pts[i]
    f = (d - cum[i - 1]) / max(1e-9, cum[i] - cum[i - 1])
    p = [x + (y - x) * f for x, y in zip(a, b)]
    yaw = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
    return p, yaw


def beside(pos, yaw, side):
    """`side` lanes to the road's right (+1) or left (-1) of `pos`."""
    rad = math.radians(yaw)
    right = (math.cos(rad), 0, -math.sin(rad))
    return [pos[0] + right[0] * LANE * side, pos[1], pos[2] + right[2] * LANE * side]


# ---- gates and squads ----------------------------------------------------------------------

def gate_entry(name, kind, m, pos, yaw, side, sweep):
    cls = "%sPortal%s" % (kind, "Dynamic" if sweep else "Static")
    p = beside(pos, yaw, side)
    comp = {"component": cls, "magnification": m}
    if sweep:
        comp.update({"full_offset": 1.0, "time": sweep})
    return {"name": name, "template": "Quiverfall/Prefabs/gate/" + cls,
            "transform": {"position": [r3(p[0]), 0, r3(p[2])], "rotation": [0, r3(yaw), 0]}, "components": [comp]}


def squad_entry(name, kind, hp, coin_scale=1, pos=None, yaw=0, width=None):
    cls, coin, zoom, height = SQUAD[kind]
    e = {"name": name, "template": "Quiverfall/Prefabs/enemy/" + cls,
         "components": [{"component": cls, "hp": hp, "default_coin": coin * coin_scale,
                         "increase_zoom": zoom * coin_scale}]}
    if pos is not None:
        e["transform"] = {"position": [r3(pos[0]), 0, r3(pos[2])], "rotation": [0, r3(yaw), 0]}
    if width:
        e["components"].append({"component": "BoxCollider", "center": [0, height / 2, 0],
                                "size": [width, height, 1.0]})
    return e


def track_objects(events, line):
    gates, enemies = [], []
    for k, event in enumerate(events):
        pos, yaw = at(line, event[0])
        if event[1] == "pair":
            for side, label, spec in ((-1, "L", event[2][0]), (1, "R", event[2][1])):
                name = "Pair (%d) %s" % (k, label)
                if spec[0] == "gate":
                    gates.append(gate_entry(name, spec[1], spec[2], pos, yaw, side, event[3]))
                else:
                    enemies.append(squad_entry(name, spec[1], spec[2], 1, beside(pos, yaw, side), yaw, LANE_WIDTH))
        else:
            spec = event[2]
            enemies.append(squad_entry("Squad (%d)" % k, spec[1], spec[2], 1, pos, yaw, FULL_WIDTH))
    return gates, enemies


# ---- podium staircase ----------------------------------------------------------------------

def step_squads(podium, i):
    """Squads of step i: soldiers low, sergeants in the middle, lieutenants on top; hit points
    grow with the step so that a bigger swarm climbs higher; every third step holds two."""
    kind = "S" if i < 7 else ("G" if i < 14 else "L")
    hp = podium["hp"] + i + (i // 4) * podium["grow"]
    if i % 3 == 2:
        return [(kind, max(1, hp // 2 + 1)), (kind, max(1, hp // 2 + 1))]
    return [(kind, hp)]


def podium_steps(podium):
    coin_scale = podium.get("coin", 1)
    steps = []
    for i in range(STEPS):
        mag = round(1.0 + 0.2 * i, 1)
        squads = []
        sq = step_squads(podium, i)
        for j, (kind, hp) in enumerate(sq):
            x = 0 if len(sq) == 1 else (-1.6 if j == 0 else 1.6)
            e = squad_entry("%s (%d)" % (SQUAD[kind][0], j), kind, hp, coin_scale)
            e["transform"] = {"position": [x, 0, 0], "rotation": [0, 180, 0]}
            squads.append(e)
        steps.append({"name": "Podium (%d)" % i, "template": "Quiverfall/Prefabs/podium/Podium",
                      "transform": {"position": [0, 0, r3(1.0 + STEP_SPACING * i)]},
                      "components": [{"component": "Podium", "magnification": mag}],
                      "patches": [{"path": "enemy_papa", "children": squads}]})
    return steps


# ---- scenery -------------------------------------------------------------------------------

def dense(pts, step=0.5):
    """The sampled track cut into pieces of at most `step` units, for distance tests."""
    out = [pts[0]]
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(math.ceil(math.dist(a, b) / step)))
        out.extend((a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(1, n + 1))
    return out


def scenery(index, pts, end, theme):
    """Seeded roadside objects along the track and the straight podium area behind its end; the
    theme chooses the models of the near and the far row."""
    rng = random.Random(SCENERY_SEED + index)
    near_road = dense(pts)
    tail = [(end[0], end[1] + d) for d in range(1, int(PODIUM_AREA) + 12)]
    guide = pts + tail

    def clear_of_road(x, z, radius):
        nearest = min((x - px) ** 2 + (z - pz) ** 2 for px, pz in near_road)
        if nearest < (ROAD_CLEAR + radius) ** 2:
            return False
        on_podium = end[1] - 2.0 < z < end[1] + PODIUM_AREA + 12 and abs(x - end[0]) < PODIUM_CLEAR + radius
        return not on_podium

    cum = [0.0]
    for a, b in zip(guide, guide[1:]):
        cum.append(cum[-1] + math.dist(a, b))

    def along(d):
        k = next(k for k in range(1, len(guide)) if cum[k] >= d)
        a, b = guide[k - 1], guide[k]
        f = (d - cum[k - 1]) / max(1e-9, cum[k] - cum[k - 1])
        length = math.dist(a, b) or 1.0
        return a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, (b[0] - a[0]) / length, (b[1] - a[1]) / length

    objects = []
    for (spacing, near, far), models in zip(ROWS, (theme["scenery_near"], theme["scenery_far"])):
        names = [m for m, w in models for _ in range(w)]
        for side in (-1, 1):
            walked = rng.uniform(0, spacing)
            while walked < cum[-1]:
                cx, cz, dx, dz = along(walked)
                model = rng.choice(names)
                scale = rng.uniform(*SCALE[model])
                offset = rng.uniform(near, far) * side
                # The road's right, looking along it, is (dz, -dx).
                x, z = cx + dz * offset, cz - dx * offset
                yaw = rng.uniform(0, 360)
                if clear_of_road(x, z, FOOTPRINT[model] * scale):
                    objects.append({"name": "%s (%d)" % (model, len(objects)),
                                    "transform": {"position": [r(x), 0, r(z)], "rotation": [0, round(yaw, 1), 0],
                                                  "scale": [round(scale, 3)] * 3},
                                    "components": [{"component": "MeshRenderer", "model": model,
                                                    "blob_shadow": model != "Rock"}]})
                walked += spacing * rng.uniform(0.75, 1.25)
    return objects


# ---- markers and the whole map -------------------------------------------------------------

def look(name, model, position=(0, 0, 0), scale=None):
    entry = {"name": name, "transform": {"position": list(position)},
             "components": [{"component": "MeshRenderer", "model": model}]}
    if scale is not None:
        entry["transform"]["scale"] = scale
    return entry


def build(index, level, events, themes, default_theme):
    pieces, path_list, pts, length = road(level)
    line = placement_line(pieces)
    gates, enemies = track_objects(events, line)
    end = pts[-1]
    end_pos = [r(end[0]), 0, r(end[1])]
    components = [
        {"component": "MapHelper", "end_target": "end_target", "destination": "destination", "path": ".",
         "path_list": path_list},
        {"component": "PathDefind", "helper": "."},
        {"component": "RibbonRenderer", "width": ROAD_WIDTH, "color": [0.36, 0.4, 0.5, 1],
         "edge_color": [1, 1, 1, 1]},
    ]
    # A map without a theme of its own takes the table's first one, so it is named only when
    # it differs (as any template field at its default).
    if level["theme"] != default_theme:
        components.append({"component": "MapTheme", "theme": level["theme"]})
    return length, {
        "name": "Map_%d" % index,
        "components": components,
        "children": [
            {"name": "Road", "children": pieces},
            {"name": "Gates", "children": gates},
            {"name": "Enemies", "children": enemies},
            {"name": "Check", "tag": "Check", "transform": {"position": [r(end[0]), 0, r(end[1] - CHECK_BEFORE_END)]},
             "components": [{"component": "BoxCollider", "center": [0, 2.5, 0], "size": [16, 6, 0.5]},
                            {"component": "CheckHelper"}],
             # The model is drawn for a 6-wide road.
             "children": [look("Line", "CheckLine", scale=[r(ROAD_WIDTH / 6.0), 1, 1])]},
            {"name": "Podiums", "children": podium_steps(level["podium"]), "transform": {"position": end_pos}},
            {"name": "end_target", "transform": {"position": end_pos}},
            {"name": "destination", "tag": "Destination",
             "transform": {"position": [r(end[0]), 0, r(end[1] + PODIUM_AREA)]},
             "components": [{"component": "BoxCollider", "center": [0, 2.5, 0], "size": [16, 6, 2]},
                            {"component": "DestinationHelper"}],
             "children": [look("Arch", "FinishArch", scale=[ARCH_SCALE] * 3),
                          look("Flag (0)", "DestinationFlag", (-PODIUM_CLEAR, 0, 0)),
                          look("Flag (1)", "DestinationFlag", (PODIUM_CLEAR, 0, 0))]},
            {"name": "Scenery", "children": scenery(index, pts, end, themes[level["theme"]])},
        ],
    }


# ---- the count-rule prediction (a design aid) ----------------------------------------------

def gate_count(kind, m, n):
    if kind == "Increase":
        return min(INT32_MAX, n + m)
    if kind == "Reduce":
        return n - m            # below 0: the run is lost
    if kind == "Multiply":
        return min(INT32_MAX, n * m)
    return n - n // m


def side_count(spec, n):
    if spec[0] == "gate":
        return gate_count(spec[1], spec[2], n)
    return n - spec[2] if n > spec[2] else -1   # a squad that takes the last arrow ends the run


def fly(events, best, start=1):
    """What one player keeps along the track: (count at the check, largest count), or a count
    below 0 when the run is lost."""
    n, peak = start, start
    for event in events:
        if event[1] == "pair":
            a, b = (side_count(s, n) for s in event[2])
            n = max(a, b) if best else min(a, b)
        else:
            n = side_count(event[2], n)
        if n < 0:
            return n, peak
        peak = max(peak, n)
    return n, peak


def climb(podium, n):
    """The podium fight by the rules: (step reached 1..21, pot, reward)."""
    coin_scale = podium.get("coin", 1)
    pot, mult = 0, 1.0
    for i in range(STEPS):
        mult = round(1.0 + 0.2 * i, 1)
        for kind, hp in step_squads(podium, i):
            value = SQUAD[kind][1] * coin_scale
            if n > hp:
                n -= hp
                pot += value
            else:
                if n >= hp:
                    pot += value
                return i + 1, pot, int(mult * pot)
    return STEPS, pot, int(mult * pot)


def predict(levels):
    print("map  theme    length_s  best  worst  peak  step  reward")
    for index, (level, events) in enumerate(levels):
        _, _, _, length = road(level)
        best, peak = fly(events, True)
        worst, _ = fly(events, False)
        step, _, reward = climb(level["podium"], best) if best >= 0 else (0, 0, 0)
        print("%3d  %-7s  %8.1f  %4d  %5s  %4d  %4d  %6d" %
              (index, level["theme"], length / SPEED, best, worst if worst >= 0 else "lost", peak, step, reward))


# ---- output --------------------------------------------------------------------------------

def dumps(value):
    """Indented JSON with short arrays of numbers or names kept on one line."""
    text = json.dumps(value, indent=2, ensure_ascii=False)
    flat = re.compile(r"\[\s*((?:-?[\d.eE+-]+|\"[^\"\n]*\")(?:,\s*(?:-?[\d.eE+-]+|\"[^\"\n]*\"))*)\s*\]")
    return flat.sub(lambda m: "[" + re.sub(r",\s+", ", ", m.group(1)) + "]", text) + "\n"


def with_map_count(holder_text, count):
    new, n = re.subn(r'("all_"\s*:\s*)-?\d+', lambda m: m.group(1) + str(count), holder_text)
    if n != 1:
        raise TableError("%s: cannot find its one \"all_\" field" % os.path.relpath(HOLDER))
    return new


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise TableError("%s: %s" % (path, e))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="write nothing; fail when a file differs")
    parser.add_argument("--predict", action="store_true", help="write nothing; print the count-rule prediction")
    args = parser.parse_args()
    try:
        theme_table = read_json(THEMES).get("themes")
        if not isinstance(theme_table, list) or not theme_table:
            raise TableError(THEMES + ": needs a \"themes\" list")
        themes = {t["name"]: t for t in theme_table}
        table = read_json(TABLE).get("levels")
        if not isinstance(table, list) or not table:
            raise TableError(TABLE + ": needs a \"levels\" list")
        levels = [(level, check_level(i, level, themes)) for i, level in enumerate(table)]
        if args.predict:
            predict(levels)
            return 0
        outputs = []
        for i, (level, events) in enumerate(levels):
            length, data = build(i, level, events, themes, theme_table[0]["name"])
            outputs.append((os.path.join(MAP_DIR, "Map_%d.json" % i), dumps(data)))
        with open(HOLDER, encoding="utf-8") as f:
            outputs.append((HOLDER, with_map_count(f.read(), len(levels))))
    except TableError as e:
        print("levelgen: %s; nothing was written" % e, file=sys.stderr)
        return 1
    stale = sorted(f for f in os.listdir(MAP_DIR) if re.fullmatch(r"Map_(\d+)\.json", f)
                   and int(f[4:-5]) >= len(levels))
    differs = []
    for path, text in outputs:
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            differs.append(path)
            if not args.check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if not args.check:
        for name in stale:
            os.remove(os.path.join(MAP_DIR, name))
        print("levelgen: %d maps, %d files written, %d old maps removed" % (len(levels), len(differs), len(stale)))
        return 0
    for path in differs:
        print("levelgen: %s differs from the table" % os.path.relpath(path), file=sys.stderr)
    for name in stale:
        print("levelgen: %s is not in the table" % name, file=sys.stderr)
    return 1 if differs or stale else 0


if __name__ == "__main__":
    sys.exit(main())
