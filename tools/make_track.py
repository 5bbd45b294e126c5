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

    python3 tools/make_track.py            # writes every level
    python3 tools/make_track.py --check    # only reports lengths, writes nothing
"""
import argparse
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_DIR = os.path.join(HERE, "..", "content", "Quiverfall", "Prefabs", "map")

SAMPLES = 10              # points per segment, t = 0.1 .. 1.0
ROAD_WIDTH = 7.0          # the steering band is +-2 plus the swarm's own radius
CHECK_BEFORE_END = 6.0    # the check line stands this far before the track's end
PODIUM_AREA = 70.0        # from the track's end to the destination behind the top step
KEPT = ("Gates", "Enemies", "Podiums")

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
                            {"component": "CheckHelper"}]},
            container("Podiums", end_pos),
            {"name": "end_target", "transform": {"position": end_pos}},
            {"name": "destination", "tag": "Destination",
             "transform": {"position": [r(end[0]), 0, r(end[1] + PODIUM_AREA)]},
             "components": [{"component": "BoxCollider", "center": [0, 2.5, 0], "size": [16, 6, 2]},
                            {"component": "DestinationHelper"}]},
        ],
    }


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
