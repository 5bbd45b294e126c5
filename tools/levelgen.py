#!/usr/bin/env python3
"""Writes every level description content/levels/Map_<n>.json from the level table.

The table is content/levels/levels.json: one short entry per level (track corners, events along
the track, podium strength, theme, the best player's margin). Each map's description is that
entry with the theme's roadside models added; the game builds the whole map from it when it loads
the map (level/maps/). The same table always gives the same files, byte for byte, from any
checkout and any working folder. It also sets the map count `all_` in
content/Quiverfall/Prefabs/Holder.json, so the game wraps after the last map of the table.

    python3 tools/levelgen.py            # writes every map and the map count
    python3 tools/levelgen.py --check    # writes nothing; fails when a file differs from the table
    python3 tools/levelgen.py --predict  # writes nothing; prints what the best and worst player
                                         # would get by the count rules (a design aid: the
                                         # validator, quiverfall --validate-levels, flies the game)

docs/levels.md describes the table; tools/levelgen/design.py writes it.

Sections: table checks; track (corners -> quadratic segments -> sampled length); the count-rule
prediction; output.
"""
import argparse
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "content"))
TABLE = os.path.join(CONTENT, "levels", "levels.json")
THEMES = os.path.join(CONTENT, "data", "themes.json")
MAP_DIR = os.path.join(CONTENT, "levels")
HOLDER = os.path.join(CONTENT, "Quiverfall", "Prefabs", "Holder.json")

SAMPLES = 10              # points per segment the game samples, t = 0.1 .. 1.0
STEPS = 21                # X1.0 .. X5.0
SPEED = 8.0               # track units per second
LONGEST_ROAD = 4000       # world units; the game refuses a longer road too
INT32_MAX = 2 ** 31 - 1
SCENERY_MODELS = ("TreeRound", "TreePine", "Bush", "Rock")
SPECIALS = ("long podium", "gauntlet")

# Squad kinds: template class, coin value at coin level 1, extra coins per level.
SQUAD = {"S": ("EnemySoldier", 10, 2), "G": ("EnemySergeant", 25, 5),
         "L": ("EnemyLieutenants", 50, 10)}
GATE = {"+": "Increase", "-": "Reduce", "X": "Multiply", "/": "Division"}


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
    # A lone squad with a sweep time walks from lane to lane.
    return (distance, "squad", parse_squad(text, where), sweep)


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
    if track_length(level) > LONGEST_ROAD:
        raise TableError("%s: the road is longer than %d units" % (where, LONGEST_ROAD))
    events = [parse_event(e, "%s event %d" % (where, k)) for k, e in enumerate(level.get("events", []))]
    podium = level.get("podium")
    if not isinstance(podium, dict):
        raise TableError(where + ": \"podium\" needs {\"hp\", \"grow\", \"coin\"}")
    whole(podium.get("hp"), 1, 200, where + " podium hp")
    whole(podium.get("grow"), 0, 50, where + " podium grow")
    whole(podium.get("coin", 1), 1, 100, where + " podium coin")
    number(podium.get("spacing", 3.2), 2.5, 6.0, where + " podium spacing")
    whole(level.get("margin"), 1, 1000, where + " margin (arrows the best player keeps at the check)")
    if level.get("special", None) not in (None,) + SPECIALS:
        raise TableError("%s: special %r is none of %s" % (where, level.get("special"), ", ".join(SPECIALS)))
    known = {"map", "theme", "track", "pieces", "events", "podium", "margin", "special"}
    for key in level:
        if key not in known:
            raise TableError("%s: unknown key %r" % (where, key))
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


def track_length(level):
    """The length of the game's sampled track, in world units."""
    pts = sample(segments_of([tuple(c) for c in level["track"]]))
    return sum(math.dist(pts[i - 1], pts[i]) for i in range(1, len(pts)))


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


def step_squads(podium, i):
    """Squads of step i as the game builds them (level/maps/map_builder.cpp): soldiers low,
    sergeants in the middle, lieutenants on top; every third step holds two of half as many."""
    kind = "S" if i < 7 else ("G" if i < 14 else "L")
    hp = podium["hp"] + i + (i // 4) * podium["grow"]
    if i % 3 == 2:
        return [(kind, max(1, hp // 2 + 1)), (kind, max(1, hp // 2 + 1))]
    return [(kind, hp)]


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
        length = track_length(level)
        best, peak = fly(events, True)
        worst, _ = fly(events, False)
        step, _, reward = climb(level["podium"], best) if best >= 0 else (0, 0, 0)
        print("%3d  %-7s  %8.1f  %4d  %5s  %4d  %4d  %6d" %
              (index, level["theme"], length / SPEED, best, worst if worst >= 0 else "lost", peak, step, reward))


# ---- output --------------------------------------------------------------------------------

def dumps(value):
    """One key a line, each value on its line: small to ship, and a change shows as one line."""
    lines = ["  %s: %s" % (json.dumps(k), json.dumps(v, ensure_ascii=False)) for k, v in value.items()]
    return "{\n" + ",\n".join(lines) + "\n}\n"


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


def description(index, level, themes):
    """The map's description as the game reads it: the table entry, with its theme's roadside
    models."""
    theme = themes[level["theme"]]
    out = {"map": index}
    for key in ("theme", "special", "margin", "track", "pieces", "events", "podium"):
        if key in level:
            out[key] = level[key]
    out["scenery"] = {"near": theme["scenery_near"], "far": theme["scenery_far"]}
    return out


def check_themes(table):
    if not isinstance(table, list) or not table:
        raise TableError(THEMES + ": needs a \"themes\" list")
    for t in table:
        for key in ("scenery_near", "scenery_far"):
            mix = t.get(key)
            if not isinstance(mix, list) or not mix or any(
                    not isinstance(m, list) or len(m) != 2 or m[0] not in SCENERY_MODELS for m in mix):
                raise TableError("%s: theme %r: %s needs [[model, weight], ...] of %s" %
                                 (THEMES, t.get("name"), key, ", ".join(SCENERY_MODELS)))
            for m in mix:
                whole(m[1], 1, 20, "theme %r %s weight" % (t.get("name"), key))
    return {t["name"]: t for t in table}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="write nothing; fail when a file differs")
    parser.add_argument("--predict", action="store_true", help="write nothing; print the count-rule prediction")
    args = parser.parse_args()
    try:
        themes = check_themes(read_json(THEMES).get("themes"))
        table = read_json(TABLE).get("levels")
        if not isinstance(table, list) or not table:
            raise TableError(TABLE + ": needs a \"levels\" list")
        levels = [(level, check_level(i, level, themes)) for i, level in enumerate(table)]
        if args.predict:
            predict(levels)
            return 0
        outputs = []
        for i, (level, events) in enumerate(levels):
            outputs.append((os.path.join(MAP_DIR, "Map_%d.json" % i), dumps(description(i, level, themes))))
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
