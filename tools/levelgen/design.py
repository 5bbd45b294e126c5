#!/usr/bin/env python3
"""Writes the level table content/levels/levels.json: maps 0-2 as they were written by hand,
every later map designed here from its place in the difficulty curve, the same every time.

    python3 tools/levelgen/design.py [VALIDATOR_OUTPUT]   # then: python3 tools/levelgen.py

Given what `quiverfall --validate-levels` printed, each podium is fitted to the count the game's
best player brings to the check line rather than to the count rules' forecast, and a map that a
player who does not steer won is drawn again from another seed; both are kept in
tools/levelgen/validated.json, so that the tool alone writes the same table again. Repeat
(design, levelgen, validate) until the validator holds every rule.

The curve rises in blocks of ten maps: each block's maps meet bigger squads and pay more than
the block before; within a block a hard map is followed by a breather (a shorter track, fewer
traps, a little less pay), and the tenth map of each block is a special one the table names (a
long podium or a gauntlet of squads). Every map from 3 on holds choices a player who does not
steer gets wrong: a trap pair (a big subtraction beside a small gain) on each side of the road,
rows whose better side changes, sweeping pairs, squads in a lane beside a gate or walking from
lane to lane, and late multiply gates that pay only for a big swarm. The count rules of
tools/levelgen.py say what each player keeps; the validator (quiverfall --validate-levels)
checks the real game.

Sections: the curve; rows of a map; tracks; podium and pay; the table.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import levelgen  # noqa: E402

MAPS = 100
HAND_MADE = 3            # maps 0-2 keep their hand-written rows
THEME_RUN = 5            # maps in a row that share a look
THEMES = ["Meadow", "Dune", "Frost", "Dusk", "Blossom", "Canyon"]
MOST = 270               # the swarm stays below the arrows the game draws (321)
SEED = 2300
BEHIND = 6               # a gate this far behind a squad: too close to change lanes between

MAP_0 = {"map": 0, "theme": "Meadow",
         "track": [[0, -4], [0, 30], [0, 50], [8, 80], [8, 100], [0, 130], [0, 150], [0, 206]],
         "pieces": [2, 2, 2],
         # Both sides of every pair are good and no squad can take the swarm: anyone wins.
         "events": [[22, "+10|+12"], [45, "S5"], [68, "+15|+10"], [92, "X2|+12 ~3.0"],
                    [116, "G12"], [140, "+20|+15"], [165, "L25"]],
         "podium": {"hp": 3, "grow": 0}, "margin": 5}


# ---- the curve ----------------------------------------------------------------------------

def kind_of(index):
    """'special' every tenth map, 'hard' and then a 'breather' in the block, else 'plain'."""
    place = index % 10
    if place == 9:
        return "special"
    if place in (2, 5, 7):
        return "hard"
    if place in (3, 6, 8):
        return "breather"
    return "plain"


def target_reward(index):
    """What the best player is paid: up block by block, a little less on a breather."""
    base = 1400 * (1.028 ** (index - 3))
    return base * {"hard": 1.04, "breather": 0.97, "special": 1.08}.get(kind_of(index), 1.0)


# ---- rows of a map ------------------------------------------------------------------------

class Players:
    """The counts of the best player, the worst, and one holding each side, row by row."""

    def __init__(self):
        self.n = {"best": 1, "worst": 1, "left": 1, "right": 1}

    def take(self, event):
        for who, n in self.n.items():
            if n < 0:
                continue
            if event[1] == "pair":
                a, b = (levelgen.side_count(s, n) for s in event[2])
                self.n[who] = {"best": max(a, b), "worst": min(a, b), "left": a, "right": b}[who]
            else:
                self.n[who] = levelgen.side_count(event[2], n)

    @property
    def best(self):
        return self.n["best"]


def parsed(distance, text):
    return levelgen.parse_event([distance, text], "design")


def growth_pair(rng, n, good_left):
    """A pair whose better side is plain to see, with a bad side that halves or takes."""
    if n < 12 or rng.random() < 0.4:
        gain = "+%d" % rng.choice([8, 10, 12, 15, 20, 25, 30])
    else:
        gain = "X%d" % (2 if n * 3 > MOST else rng.choice([2, 2, 3]))
    if n > MOST // 2 and gain.startswith("X"):
        gain = "+%d" % rng.choice([10, 15, 20])
    bad = rng.choice(["/2", "/3", "-%d" % max(2, n // 3), "+%d" % rng.choice([1, 2, 3])])
    return (gain + "|" + bad) if good_left else (bad + "|" + gain)


def trap_pair(rng, n, trap_left):
    """A big subtraction, more than the whole swarm, beside a small gain."""
    text = "-%d" % min(500, n + rng.choice([5, 10, 20]))
    small = "+%d" % rng.choice([2, 3, 5])
    return (text + "|" + small) if trap_left else (small + "|" + text)


def late_multiply(rng, n):
    """X2 beside an addition that is better only for a small swarm."""
    add = max(5, n // 2 + rng.choice([-3, 2, 5]))
    left = rng.random() < 0.5
    return ("X2|+%d" % add) if left else ("+%d|X2" % add)


def drift_of(corners):
    """Where a swarm that never steers stands across each row, by distance along the road: the
    game flies the sampled track's straight pieces while rows stand on the true curve, so on a
    bend it passes a little to one side of a pair's middle (> 0: to the right)."""
    segs = levelgen.segments_of([tuple(c) for c in corners])
    coarse = levelgen.sample(segs)
    fine = [levelgen.bezier(i / 200.0, *seg) for seg in segs for i in range(200)]
    run = [0.0]
    for a, b in zip(fine, fine[1:]):
        run.append(run[-1] + math.dist(a, b))

    def drift(d):
        k = next((i for i in range(1, len(run)) if run[i] >= d), len(run) - 1)
        p, q = fine[k - 1], fine[k]
        heading = math.atan2(q[0] - p[0], q[1] - p[1])
        right = (math.cos(heading), -math.sin(heading))
        near = min(range(len(coarse) - 1), key=lambda i: math.dist(coarse[i], p) + math.dist(coarse[i + 1], p))
        a, b = coarse[near], coarse[near + 1]
        # The foot of p on the sampled piece a-b.
        ab = (b[0] - a[0], b[1] - a[1])
        t = max(0.0, min(1.0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / max(1e-9, ab[0] ** 2 + ab[1] ** 2)))
        foot = (a[0] + ab[0] * t, a[1] + ab[1] * t)
        return (foot[0] - p[0]) * right[0] + (foot[1] - p[1]) * right[1]
    return drift


def rows_for(index, rng, length, drift):
    kind = kind_of(index)
    block = index // 10
    gap = 24 if kind != "breather" else 28
    slots = [16 + gap * k for k in range(int((length - 40) // gap))]
    players = Players()
    events = []
    # Which slots hold the kills: a trap on each side, more on hard maps.
    traps = 3 if kind == "breather" else 4
    trap_slots = sorted(rng.sample(range(2, len(slots) - 1), min(traps, len(slots) - 3)))
    trap_left = rng.random() < 0.5
    good_left = rng.random() < 0.5
    for k, d in enumerate(slots):
        n = players.best
        roll = rng.random()
        if k in trap_slots:
            if k == trap_slots[0] and abs(drift(d)) > 0.03:
                trap_left = drift(d) < 0   # the first trap stands where the still swarm passes
            text = trap_pair(rng, n, trap_left)
            trap_left = not trap_left if rng.random() < 0.7 else trap_left
        elif kind == "special" and block % 2 == 0 and k >= 3 and k % 2 == 1:
            text = "%s%d" % ("G" if block < 5 else "L", max(1, n // 6))   # the gauntlet
        elif k >= 4 and n > 30 and roll < 0.12:
            text = "%s%d ~%.1f" % ("S" if block < 4 else "G", max(2, n // 8), rng.choice([2.0, 2.5, 3.0]))
        elif k >= 2 and n > 20 and roll < 0.2 and k + 1 not in trap_slots and k + 1 < len(slots):
            # A good gate right behind a squad in one lane: pay the squad to reach it, or keep
            # to the other lane's small gains.
            sq = "%s%d" % ("S" if n < 80 else "G", max(2, n // 6))
            text = (sq + "|+3") if good_left else ("+3|" + sq)
            event = parsed(d, text)
            players.take(event)
            events.append([d, text])
            d += BEHIND
            n = players.best
            text = ("X2|+3" if good_left else "+3|X2") if n * 2 <= MOST else (
                "+%d|+3" % (n // 3) if good_left else "+3|+%d" % (n // 3))
        elif k >= 2 and n > 20 and roll < 0.36:
            # A squad in a lane beside a gate that halves: fighting it costs less.
            sq = "%s%d" % ("S" if n < 80 else "G", max(2, n // 5))
            text = (sq + "|/2") if good_left else ("/2|" + sq)
            good_left = not good_left
        elif k >= len(slots) - 3 and n > 15 and roll < 0.6:
            text = late_multiply(rng, n)
        else:
            text = growth_pair(rng, n, good_left)
            if roll < 0.25 + 0.03 * block and "|" in text:
                text += " ~%.1f" % rng.choice([2.2, 2.6, 3.0])
            good_left = not good_left if rng.random() < 0.8 else good_left
        event = parsed(d, text)
        before = dict(players.n)
        players.take(event)
        if players.best > MOST or players.best <= 0:
            players.n = before
            text = trap_pair(rng, n, trap_left) if players.best > MOST else growth_pair(rng, n, good_left)
            event = parsed(d, text)
            players.take(event)
        events.append([d, text])
    return events, players


# ---- tracks -------------------------------------------------------------------------------

def track_for(index, rng, length):
    """Corners that wind left and right, ending in a long straight towards +z."""
    corners = [[0, -4], [0, 26]]
    z = 26
    side = rng.choice([-1, 1])
    while z < length - 70:
        z += rng.choice([24, 28, 32])
        width = rng.choice([6, 9, 12, 15])
        corners.append([side * width, z])
        z += rng.choice([14, 18, 20])
        corners.append([side * width, z])
        side = -side
    corners.append([0, z + 26])
    corners.append([0, z + 66])
    segments = len(corners) - 2
    pieces = []
    while segments > 0:
        take = min(segments, 3 if segments != 4 else 2)
        pieces.append(take)
        segments -= take
    return corners, pieces


def length_for(index, rng):
    kind = kind_of(index)
    block = index // 10
    if kind == "breather":
        return 220 + rng.choice([0, 20])
    if kind == "special" and block % 2 == 1:
        return 250                      # its long podium makes the run long
    return min(290, 240 + 6 * block + rng.choice([-20, 0, 20, 30]))


# ---- podium and pay -----------------------------------------------------------------------

def podium_for(index, arrived):
    """The staircase that pays nearest the target for a swarm of `arrived`."""
    special = kind_of(index) == "special" and (index // 10) % 2 == 1
    target = target_reward(index)
    best = None
    for hp in range(1, 30):
        for grow in range(0, 16):
            podium = {"hp": hp, "grow": grow, "coin": 1}
            step, _, reward = levelgen.climb(podium, arrived)
            if reward <= 0 or step < 4 or step > 18:
                continue
            coin = max(1, min(100, round(target / reward)))
            podium["coin"] = coin
            paid = levelgen.climb(podium, arrived)[2]
            miss = abs(paid - target) / target
            if best is None or miss < best[0]:
                best = (miss, dict(podium))
    podium = best[1]
    if special:
        podium["spacing"] = 4.2
    return podium


# ---- the table ----------------------------------------------------------------------------

# What the validator found, kept so that this tool alone gives the table again: the seeds drawn
# again for maps a player who does not steer won, and the best player's count at each check line.
FOUND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "validated.json")


def design(index, arrived_in_game=None, reseed=0):
    rng = random.Random(SEED + index + 1000 * reseed)
    length = length_for(index, rng)
    corners, pieces = track_for(index, rng, length)
    real = levelgen.track_length({"track": corners})
    events, players = rows_for(index, rng, real, drift_of(corners))
    arrived = players.best
    # The count rules foresee the count at the check line; where the validator has flown the
    # map, the staircase is fitted to what the game's best player really brings.
    podium_count = arrived_in_game.get(index, arrived) if arrived_in_game else arrived
    level = {"map": index, "theme": THEMES[(index // THEME_RUN) % len(THEMES)],
             "track": corners, "pieces": pieces, "events": events,
             "podium": podium_for(index, podium_count),
             "margin": max(1, min(arrived, podium_count) * 2 // 5)}
    if kind_of(index) == "special":
        level["special"] = "long podium" if (index // 10) % 2 == 1 else "gauntlet"
    return level


def arrivals(table_file):
    """The best player's count at the check line per map, from the validator's printed table."""
    out = {}
    with open(table_file, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) >= 4 and cells[0].isdigit() and cells[3].isdigit():
                out[int(cells[0])] = int(cells[3])
    return out


def played_itself(table_file):
    """Maps the validator found won by a player who does not steer."""
    out = set()
    with open(table_file, encoding="utf-8") as f:
        for line in f:
            if line.startswith("levels: broken: Map_") and ("never steers wins" in line or "held at" in line):
                out.add(int(line.split("Map_")[1].split(":")[0]))
    return out


def main():
    path = levelgen.TABLE
    seen = arrivals(sys.argv[1]) if len(sys.argv) > 1 else None
    # A map that a player who does not steer still wins is drawn again from another seed.
    found = {"reseeds": {}, "arrived": {}}
    if os.path.exists(FOUND):
        with open(FOUND, encoding="utf-8") as f:
            found = json.load(f)
    reseeds = {int(k): v for k, v in found["reseeds"].items()}
    arrived = {int(k): v for k, v in found["arrived"].items()}
    if seen is not None:
        arrived = seen
        for m in played_itself(sys.argv[1]):
            reseeds[m] = reseeds.get(m, 0) + 1
            arrived.pop(m, None)
        with open(FOUND, "w", encoding="utf-8") as f:
            json.dump({"reseeds": {str(k): reseeds[k] for k in sorted(reseeds)},
                       "arrived": {str(k): arrived[k] for k in sorted(arrived)}}, f)
            f.write("\n")
    with open(path, encoding="utf-8") as f:
        old = json.load(f)["levels"]
    levels = [MAP_0] + [dict(old[i], margin=old[i].get("margin", 1)) for i in range(1, HAND_MADE)]
    levels += [design(i, arrived, reseeds.get(i, 0)) for i in range(HAND_MADE, MAPS)]
    with open(path, "w", encoding="utf-8") as f:
        f.write('{\n "levels": [\n')
        f.write(",\n".join("  " + json.dumps(level) for level in levels))
        f.write("\n ]\n}\n")
    print("design: %d maps written to %s" % (len(levels), os.path.relpath(path)))


if __name__ == "__main__":
    main()
