#!/usr/bin/env python3
"""Writes the scripted session of tests/app/session_test.cpp: three short maps and the tap script.

    python3 tools/make_session.py          # rewrites tests/fixtures/session/{Map_0,Map_1,Map_2}.json
                                           # and tests/fixtures/session/session.txt
                                           # (Holder.json and ads.json there are kept by hand)

The maps are short straight tracks whose gates and track squads span the road, so the swarm never
has to be steered; their squads and podium steps are chosen so that every run's pot, multiplier,
reward and track pay can be worked out by hand (the table in session_test.cpp does). The script is
built from named steps; each step's time comes from the game's own timings below, plus a margin.

The script is for headless runs: there the ad break counts down in game time and closes itself.
In a window the break waits for its close button, which scripted taps cannot reach.

Screen: 1080x1920 pixels, the canvas 1080x1920 units, so one unit is one pixel. An element at
canvas offset (x, y) from the canvas centre (anchors and pivot 0.5) is at pixel
(540 + x, 960 - y): the canvas counts up from the bottom, the script down from the top.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'session')

# ---- the game's timings (seconds) -------------------------------------------------------------
FRAME = 1 / 60            # headless frame
START_DELAY = 0.5         # start tap -> the swarm moves (GameController.start_game, real time)
TRACK_SPEED = 8.0         # units per second along the track
SPRINT_TIME = 7.0         # the podium sprint: check line -> destination (Swarm.json "sprint_time")
SUCCESS_IN = 1.9          # SuccessLayerInClip: the fireworks first, then the panel scales up to 1
FAILED_IN = 1.2           # FailedLayerInClip: the swarm's fall first, then the panel
CLAIM_WAIT = 1.0          # claim -> SuccessLayerOutClip (success_ready_to_out_stage, real time)
RESULT_OUT = 0.3          # SuccessLayerOutClip / FailedLayerOutClip: the panel shrinks, then closes
SLIDE_IN = 0.5            # show_ui: the buttons slide back; only then can a run start again
AD_BREAK = 5.0            # tests/fixtures/session/ads.json "ads_video_seconds" (game time headless)
PANEL_SLIDE = 0.3         # SetLayerInClip / SetLayerOutClip
MARGIN = 0.5              # slack after every wait (the session still plays with none: the waits
                          # above are conservative); it absorbs small timing changes in content

# ---- geometry of the pieces (units) ---------------------------------------------------------------
CORE_HALF_DEPTH = 0.25 * 3  # the swarm's sensor: 0.5 deep, core scale z 3
CHECK_HALF_DEPTH = 0.25
STEP_HALF_DEPTH = 0.3      # a podium step's collider is 0.6 deep
STEP_SPACING = 3.2
ROAD_WIDE = 8.0            # gates and track squads span this much of the road

# ---- taps, canvas offsets from the centre (see MainCanvas.json, LoginCanvas.json) ------------------
def pixel(x, y):
    return (540 + x, 960 - y)

PLAY = pixel(0, -400)            # LoginCanvas/BtnStart
START_PROMPT = pixel(0, -330)    # MainCanvas/BtnStart: an image-less label over TouchArea, which starts the run
CLAIM_PLAIN = pixel(0, -300)     # SuccessLayer/Panel/Def
CLAIM_VIDEO = pixel(0, -100)     # SuccessLayer/Panel/Doub
RESTART = pixel(0, -150)         # FailedLayer/Panel/Restart
UPGRADE_ARROW = pixel(-250, -650)  # BtnArrow
UPGRADE_COIN = pixel(250, -650)    # BtnCoin
SETTINGS = pixel(430, 680)         # BtnSet
SOUND_SWITCH = pixel(200, 230)     # SetLayer/Panel/SoundRow/Switch (panel slid in to 0)
VIBRATE_SWITCH = pixel(200, 60)    # SetLayer/Panel/VibrateRow/Switch
PANEL_CLOSE = pixel(0, -330)       # SetLayer/Panel/Close


# ---- maps -------------------------------------------------------------------------------------------
def gate(z, kind, m):
    cls = f'{kind}PortalStatic'
    return {'name': f'{kind} {m} at {z}', 'template': f'Quiverfall/Prefabs/gate/{cls}',
            'transform': {'position': [0, 0, z]},
            'components': [{'component': cls, 'magnification': m}],
            'patches': [{'path': 'son/ban1', 'components': [{'component': 'BoxCollider', 'size': [ROAD_WIDE, 3.2, 0.4]}]},
                        {'path': 'son/Frame', 'transform': {'scale': [ROAD_WIDE / 3.1, 1, 1]}}]}


def track_squad(z, hp, coin, zoom):
    return {'name': f'Squad at {z}', 'template': 'Quiverfall/Prefabs/enemy/EnemySergeant',
            'transform': {'position': [0, 0, z]},
            'components': [{'component': 'EnemySergeant', 'hp': hp, 'default_coin': coin, 'increase_zoom': zoom},
                           {'component': 'BoxCollider', 'center': [0, 1.5, 0], 'size': [ROAD_WIDE, 3, 1]}]}


def step(i, magnification, squads):
    return {'name': f'Podium ({i})', 'template': 'Quiverfall/Prefabs/podium/Podium',
            'transform': {'position': [0, 0, round(1.0 + STEP_SPACING * i, 3)]},
            'components': [{'component': 'Podium', 'magnification': magnification}],
            'patches': [{'path': 'enemy_papa', 'children': [
                {'name': f'Squad ({j})', 'template': 'Quiverfall/Prefabs/enemy/EnemySoldier',
                 'transform': {'position': [(j - (len(squads) - 1) / 2) * 1.6, 0, 0]},
                 'components': [{'component': 'EnemySoldier', 'hp': hp, 'default_coin': coin, 'increase_zoom': zoom}]}
                for j, (hp, coin, zoom) in enumerate(squads)]}]}


class Map:
    def __init__(self, name, length, pieces, steps):
        self.name, self.length, self.pieces, self.steps = name, length, pieces, steps
        self.check_z = length - 6
        self.podiums_z = length
        self.destination_z = length + 1.0 + STEP_SPACING * len(steps) + 3.0

    def json(self):
        L = self.length
        return {'name': self.name, 'components': [
            {'component': 'MapHelper', 'end_target': 'end_target', 'destination': 'destination', 'path': '.',
             'path_list': ['Road/Road (0)']},
            {'component': 'PathDefind', 'helper': '.'}],
            'children': [
                {'name': 'Road', 'children': [{'name': 'Road (0)', 'components': [
                    {'component': 'RoadHelper', 'helper': ['Road/Road (0)/Segment (0)']}],
                    'children': [{'name': 'Segment (0)', 'children': [
                        {'name': 'start', 'transform': {'position': [0, 0, 0]}},
                        {'name': 'control', 'transform': {'position': [0, 0, L / 2]}},
                        {'name': 'end', 'transform': {'position': [0, 0, L]}}]}]}]},
                {'name': 'Track', 'children': self.pieces},
                {'name': 'Check', 'tag': 'Check', 'transform': {'position': [0, 0, self.check_z]}, 'components': [
                    {'component': 'BoxCollider', 'center': [0, 2.5, 0], 'size': [16, 6, 0.5]}, {'component': 'CheckHelper'}]},
                {'name': 'Podiums', 'transform': {'position': [0, 0, self.podiums_z]},
                 'children': [step(i, m, sq) for i, (m, sq) in enumerate(self.steps)]},
                {'name': 'end_target', 'transform': {'position': [0, 0, L]}},
                {'name': 'destination', 'tag': 'Destination', 'transform': {'position': [0, 0, round(self.destination_z, 3)]},
                 'components': [{'component': 'BoxCollider', 'center': [0, 2.5, 0], 'size': [16, 6, 2]},
                                {'component': 'DestinationHelper'}]}]}

    def seconds_to_end(self, last_step):
        """From the start tap to the contact that ends the run on podium step `last_step`, or
        (with None) to the first contact on the track, which is where a lost run ends."""
        sensor_meets = lambda z, half: z - half - CORE_HALF_DEPTH
        at_check = sensor_meets(self.check_z, CHECK_HALF_DEPTH)
        to_check = START_DELAY + at_check / TRACK_SPEED
        sprint_speed = (self.destination_z - at_check) / SPRINT_TIME
        z_step = self.podiums_z + 1.0 + STEP_SPACING * last_step
        return to_check + (sensor_meets(z_step, STEP_HALF_DEPTH) - at_check) / sprint_speed


# Won on its third step (x1.4): 1 + 12 arrows, 4 to the squad on the track, 2 + 3 + 3 on the
# steps, the last arrow's hit on the big squad. Pot 10 + 12 + 15 = 37.
MAP_0 = Map('Session_Map_0', 30,
            [gate(8, 'Increase', 12), track_squad(14, 4, 25, 5)],
            [(1.0, [(2, 10, 0)]), (1.2, [(3, 12, 0)]), (1.4, [(3, 15, 0), (20, 100, 0)]), (1.6, [(1, 1000, 0)])])
# Won on its fifth step (x1.8): 1 + 20 arrows, 2 to the track squad, 3 per step on four steps,
# 3 for the step's first squad, 4 hits on the big one. Pot 5 x 4 + 27 = 47.
MAP_1 = Map('Session_Map_1', 30,
            [gate(8, 'Increase', 20), track_squad(14, 2, 10, 2)],
            [(1.0, [(3, 5, 0)]), (1.2, [(3, 5, 0)]), (1.4, [(3, 5, 0)]), (1.6, [(3, 5, 0)]),
             (1.8, [(3, 27, 0), (30, 100, 0)]), (2.0, [(1, 1000, 0)])])
# With one starting arrow: 1 + 4, 3 to the squad (which falls and pays), and the "-3" gate finds
# 2: lost. With three: 3 + 4 - 3 - 3 + 10 = 11 arrows reach the steps: 2 + 2 + 4 and the last 3
# on the big squad of x1.6. Pot 5 + 5 + (11 + 5 x (coin level - 1)).
MAP_2 = Map('Session_Map_2', 34,
            [gate(8, 'Increase', 4), track_squad(13, 3, 30, 10), gate(18, 'Reduce', 3), gate(23, 'Increase', 10)],
            [(1.0, [(2, 5, 0)]), (1.2, [(2, 5, 0)]), (1.4, [(4, 11, 5)]), (1.6, [(50, 100, 0)]), (1.8, [(1, 1000, 0)])])


# ---- the script ---------------------------------------------------------------------------------------
class Script:
    def __init__(self):
        self.t = 0.0
        self.lines = ['# Written by tools/make_session.py; run by tests/app/session_test.cpp.',
                      '# One tap = a press and a release 0.1 s later at the same pixel.']

    def note(self, text):
        self.lines.append('')
        self.lines.append(f'# {self.t:.2f} s: {text}')

    def tap(self, name, where, then_wait=0.0):
        x, y = where
        self.lines.append(f'{self.t:.3f} down {x} {y}   # {name}')
        self.lines.append(f'{self.t + 0.1:.3f} up {x} {y}')
        self.t += 0.1 + then_wait

    def wait(self, seconds):
        self.t += seconds

    def text(self):
        return '\n'.join(self.lines) + '\n'


def win_and_claim(s, m, last_step, claim):
    s.note(f'{m.name}: start; the run ends on podium step {last_step} after ~{m.seconds_to_end(last_step):.2f} s')
    s.tap('start the run (TouchArea)', START_PROMPT, m.seconds_to_end(last_step) - 0.1 + SUCCESS_IN + MARGIN)
    if claim == 'plain':
        s.note('claim plainly; then the 1 s wait, the slide-out and the buttons sliding back')
        s.tap('claim plainly (Def)', CLAIM_PLAIN, CLAIM_WAIT + RESULT_OUT + SLIDE_IN + MARGIN)
    else:
        s.note('claim by video: the break pays after its countdown; then as for a plain claim')
        s.tap('claim by video (Doub)', CLAIM_VIDEO, AD_BREAK + CLAIM_WAIT + RESULT_OUT + SLIDE_IN + MARGIN)


def session():
    s = Script()
    s.wait(0.5)
    s.note('start screen: PLAY loads the game scene')
    s.tap('PLAY', PLAY, 1.0)
    win_and_claim(s, MAP_0, 2, 'plain')
    win_and_claim(s, MAP_1, 4, 'video')
    s.note(f'{MAP_2.name} with one arrow: lost at the "-3" gate')
    lost_at = START_DELAY + (18 - 0.2 - CORE_HALF_DEPTH) / TRACK_SPEED
    s.tap('start the run (TouchArea)', START_PROMPT, lost_at - 0.1 + FAILED_IN + MARGIN)
    s.note('restart: the failure layer slides out, the same map loads, the buttons slide back')
    s.tap('restart (Restart)', RESTART, RESULT_OUT + SLIDE_IN + MARGIN)
    s.note('upgrades: arrow and coin by coins (150 each), then both by video (500 is more than is left)')
    s.tap('arrow upgrade, paid', UPGRADE_ARROW, 0.3)
    s.tap('coin upgrade, paid', UPGRADE_COIN, 0.3)
    s.tap('arrow upgrade, by video', UPGRADE_ARROW, AD_BREAK + MARGIN)
    s.tap('coin upgrade, by video', UPGRADE_COIN, AD_BREAK + MARGIN)
    s.note('settings: open, sound off, vibration off, close')
    s.tap('settings', SETTINGS, PANEL_SLIDE + MARGIN)
    s.tap('sound switch', SOUND_SWITCH, 0.3)
    s.tap('vibration switch', VIBRATE_SWITCH, 0.3)
    s.tap('close', PANEL_CLOSE, PANEL_SLIDE + MARGIN)
    win_and_claim(s, MAP_2, 3, 'plain')
    s.note('back on the main screen: the script ends with the screen at rest')
    s.lines.append(f'{s.t:.3f} move 540 960')
    return s


def main():
    os.makedirs(ROOT, exist_ok=True)
    for i, m in enumerate((MAP_0, MAP_1, MAP_2)):
        with open(os.path.join(ROOT, f'Map_{i}.json'), 'w') as f:
            json.dump(m.json(), f, indent=1)
            f.write('\n')
    s = session()
    with open(os.path.join(ROOT, 'session.txt'), 'w') as f:
        f.write(s.text())
    print(f'session: {s.t:.2f} s of game time')


if __name__ == '__main__':
    main()
