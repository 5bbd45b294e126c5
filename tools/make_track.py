#!/usr/bin/env python3
"""Writes the track half of the level templates content/Quiverfall/Prefabs/map/Map_<n>.json.

A track is drawn as a control polygon (x, z) per level. Every consecutive pair of polygon
edges becomes one quadratic segment (start = middle of one edge, control = the shared
corner, end = middle of the next edge), so segments join and the curve stays smooth.
Segments are grouped into road pieces. The whole level is shifted so the first sampled
point (t = 0.1 of the first segment) sits at the world origin: that is where the swarm
waits and where the camera takes its default pose.

What the level designers place by hand lives under the children "Gates", "Enemies" and
"Podiums"; when a Map file already exists those children are kept as they are, so the
script can be run again after the tracks change.

The markers get their looks here too (a chequered line at the check, an arch and two flags at
the destination), and "Scenery" scatters trees, bushes and rocks on both sides of the road and
of the podium area. The scatter is seeded per level, so a run of the script writes the same
maps every time; it has no colliders, it is only drawn.

    python3 tools/make_track.py            # writes every level
    python3 tools/make_track.py --check    # only reports lengths, writes nothing
"""
import argparse
import json
import math
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_DIR = os.path.join(HERE, "..", "content", "Quiverfall", "Prefabs", "map")

SAMPLES = 10              # points per segment, t = 0.1 .. 1.0
ROAD_WIDTH = 7.0          # the steering band is +-2 plus the swarm's own radius
CHECK_BEFORE_END = 6.0    # the check line stands this far before the track's end
PODIUM_AREA = 70.0        # from the track's end to the destination behind the top step
KEPT = ("Gates", "Enemies", "Podiums")

# Scenery. Every object is drawn every frame, so a map keeps to a few hundred of them.
SCENERY_SEED = 7100       # + the level index
ROAD_CLEAR = ROAD_WIDTH / 2 + 1.4   # the ribbon's white edge and a verge stay bare
PODIUM_CLEAR = 6.6        # the podium steps are 10 wide, the finish arch a little wider
ROWS = [                  # (spacing along the road, nearest and farthest offset from its middle, models)
    (4.5, 5.2, 8.0, [("Bush", 4), ("Rock", 3), ("TreeRound", 3), ("TreePine", 2)]),
    (6.0, 9.0, 16.0, [("TreeRound", 5), ("TreePine", 5), ("Rock", 1)]),
]
# Half the footprint of each model (world units at scale 1): what must stay off the road.
FOOTPRINT = {"TreeRound": 1.0, "TreePine": 1.0, "Bush": 0.8, "Rock": 0.9}
SCALE = {"TreeRound": (0.9, 1.35), "TreePine": (0.9, 1.5), "Bush": (0.8, 1.3), "Rock": (0.7, 1.4)}
ARCH_SCALE = 1.45         # the 7-wide arch spread over the 10-wide podium steps

# Control polygons, (x, z) in world units. Each ends on a long straight run along +z, so the
# podium sprint (straight along z at the destination's x) continues the track without a jump.
LEVELS = [
    # Map_0: a gentle S, about 200 units (25 s at 8 units/s).
    {"polygon": [(0, -4), (0, 30), (0, 50), (8, 80), (8, 100), (0, 130), (0, 150), (0, 200)],
     "pieces": [2, 2, 2]},
    # Map_1: left, right and left again, about 240 units.
    {"polygon": [(0, -4), (0, 30), (-9, 60), (-9, 80), (6, 115), (6, 135), (-4, 165), (-4, 185),
                 (0, 205), (0, 240)],
     "pieces": [2, 3, 3]},
    # Map_2: a long winding road, about 280 units.
    {"polygon": [(0, -4), (0, 25), (10, 55), (10, 75), (-10, 115), (-10, 135), (4, 170), (4, 190),
                 (-6, 215), (-6, 230), (0, 250), (0, 285)],
     "pieces": [3, 3, 2, 2]},
]


def mid(a, b):
    return ((a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0)


def segments_of(polygon):
    """Quadratic segments (start, control, end) through a control polygon."""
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


def point(name, xz):
    return {"name": name, "transform": {"position": [r(xz[0]), 0, r(xz[1])]}}


def build(index, level, old):
    segs = segments_of(level["polygon"])
    if sum(level["pieces"]) != len(segs):
        sys.exit("Map_%d: pieces %s do not add up to %d segments" % (index, level["pieces"], len(segs)))
    first = sample(segs)[0]
    shift = lambda p: (p[0] - first[0], p[1] - first[1])
    segs = [tuple(shift(p) for p in seg) for seg in segs]
    pts = sample(segs)
    length = sum(math.dist(pts[i - 1], pts[i]) for i in range(1, len(pts)))
    end = pts[-1]

    road_children, path_list, k = [], [], 0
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
        road_children.append({"name": piece_name, "components": [{"component": "RoadHelper", "helper": refs}],
                              "children": seg_objects})
        path_list.append("Road/" + piece_name)

    kept = {}
    for child in (old or {}).get("children", []):
        if child.get("name") in KEPT:
            kept[child["name"]] = child

    def container(name, position=None):
        entry = kept.get(name, {"name": name, "children": []})
        if position is not None:
            entry.setdefault("transform", {})["position"] = position
        return entry

    end_pos = [r(end[0]), 0, r(end[1])]
    return length, {
        "name": "Map_%d" % index,
        "components": [
            {"component": "MapHelper", "end_target": "end_target", "destination": "destination", "path": ".",
             "path_list": path_list},
            {"component": "PathDefind", "helper": "."},
            {"component": "RibbonRenderer", "width": ROAD_WIDTH, "color": [0.36, 0.4, 0.5, 1],
             "edge_color": [1, 1, 1, 1]},
        ],
        "children": [
            {"name": "Road", "children": road_children},
            container("Gates"),
            container("Enemies"),
            {"name": "Check", "tag": "Check", "transform": {"position": [r(end[0]), 0, r(end[1] - CHECK_BEFORE_END)]},
             "components": [{"component": "BoxCollider", "center": [0, 2.5, 0], "size": [16, 6, 0.5]},
                            {"component": "CheckHelper"}],
             # The model is drawn for a 6-wide road.
             "children": [look("Line", "CheckLine", scale=[r(ROAD_WIDTH / 6.0), 1, 1])]},
            container("Podiums", end_pos),
            {"name": "end_target", "transform": {"position": end_pos}},
            {"name": "destination", "tag": "Destination",
             "transform": {"position": [r(end[0]), 0, r(end[1] + PODIUM_AREA)]},
             "components": [{"component": "BoxCollider", "center": [0, 2.5, 0], "size": [16, 6, 2]},
                            {"component": "DestinationHelper"}],
             "children": [look("Arch", "FinishArch", scale=[ARCH_SCALE] * 3),
                          look("Flag (0)", "DestinationFlag", (-PODIUM_CLEAR, 0, 0)),
                          look("Flag (1)", "DestinationFlag", (PODIUM_CLEAR, 0, 0))]},
            {"name": "Scenery", "children": scenery(index, pts, end)},
        ],
    }


def dense(pts, step=0.5):
    """The sampled track cut into pieces of at most `step` units, for distance tests."""
    out = [pts[0]]
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(math.ceil(math.dist(a, b) / step)))
        out.extend((a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(1, n + 1))
    return out


def scenery(index, pts, end):
    """Seeded roadside objects along the track and the straight podium area behind its end."""
    rng = random.Random(SCENERY_SEED + index)
    road = dense(pts)
    # The podium area continues the road straight along +z up to the destination and a bit on.
    tail = [(end[0], end[1] + d) for d in range(1, int(PODIUM_AREA) + 12)]
    guide = pts + tail

    def clear_of_road(x, z, radius):
        near_road = min((x - px) ** 2 + (z - pz) ** 2 for px, pz in road)
        if near_road < (ROAD_CLEAR + radius) ** 2:
            return False
        on_podium = end[1] - 2.0 < z < end[1] + PODIUM_AREA + 12 and abs(x - end[0]) < PODIUM_CLEAR + radius
        return not on_podium

    cum = [0.0]
    for a, b in zip(guide, guide[1:]):
        cum.append(cum[-1] + math.dist(a, b))

    def along(d):
        """The point `d` units along the guide line and the direction of the road there."""
        k = next(k for k in range(1, len(guide)) if cum[k] >= d)
        a, b = guide[k - 1], guide[k]
        f = (d - cum[k - 1]) / max(1e-9, cum[k] - cum[k - 1])
        length = math.dist(a, b) or 1.0
        return a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, (b[0] - a[0]) / length, (b[1] - a[1]) / length

    objects = []
    for spacing, near, far, models in ROWS:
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


def look(name, model, position=(0, 0, 0), scale=None):
    entry = {"name": name, "transform": {"position": list(position)},
             "components": [{"component": "MeshRenderer", "model": model}]}
    if scale is not None:
        entry["transform"]["scale"] = scale
    return entry


def dumps(value):
    """Indented JSON with short arrays of numbers or names kept on one line."""
    text = json.dumps(value, indent=2, ensure_ascii=False)
    flat = re.compile(r"\[\s*((?:-?[\d.eE+-]+|\"[^\"\n]*\")(?:,\s*(?:-?[\d.eE+-]+|\"[^\"\n]*\"))*)\s*\]")
    return flat.sub(lambda m: "[" + re.sub(r",\s+", ", ", m.group(1)) + "]", text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="report lengths only")
    args = parser.parse_args()
    os.makedirs(MAP_DIR, exist_ok=True)
    for i, level in enumerate(LEVELS):
        path = os.path.join(MAP_DIR, "Map_%d.json" % i)
        old = None
        if os.path.exists(path):
            try:
                with open(path, encoding="utf-8") as f:
                    old = json.load(f)
            except (OSError, ValueError) as e:
                sys.exit("%s: cannot read it (%s); fix or remove it first, nothing was written" % (path, e))
        length, data = build(i, level, old)
        print("Map_%d: %d segments, track %.2f units, %.2f s at 8 units/s" %
              (i, sum(level["pieces"]), length, length / 8.0))
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write(dumps(data) + "\n")


if __name__ == "__main__":
    main()
