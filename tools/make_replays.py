#!/usr/bin/env python3
"""Records the sessions of tests/replays/ again, and what each must replay to.

    python3 tools/make_replays.py [build/quiverfall]

Run it after the levels or the interface layout change (the recordings hold pixel positions and
game times, so they play the content they were made on). Each session is played by a scripted
player, headless, with `--record`: the autoplayer, or a script whose taps name the interface
elements ("T tap MainCanvas/BtnSet"), so that a moved button is still found. Then the recording
is replayed and its run ends (with the frame each came in) and final record are written beside
it as NAME.expected, which tests/app/replay_test.cpp compares against.

    won_video_claim   the autoplayer wins map 0 and claims its reward by video (the x3 claim)
    lost_run          a run on map 3 (the first that needs steering) never steered: the swarm is
                      lost on the track; restart
    settings_change   sound and vibration switched off in the settings panel
    shop_visit        from the record the won run left: the shop, skin 1 browsed and got by video
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
OUT = os.path.join(ROOT, 'tests', 'replays')
CONTENT = os.path.join(ROOT, 'content')


def tap_script(steps):
    """Steps of (seconds after the step before, element); a last quiet move lets the final
    screens settle before the headless session ends with its script."""
    lines, t = [], 0.0
    for wait, element in steps:
        t += wait
        lines.append(f'{t:.2f} tap {element}')
    lines.append(f'{t + 3.0:.2f} move 540 960')
    return '\n'.join(lines) + '\n'


PLAY = (1.0, 'LoginCanvas/BtnStart')
SESSIONS = {
    'won_video_claim': {'autoplay': ['--autoplay', '--runs', '1', '--claim', 'video']},
    'lost_run': {'args': ['--level', '3'], 'script': tap_script([
        PLAY, (2.0, 'MainCanvas/TouchArea'), (30.0, 'MainCanvas/FailedLayer/Panel/Restart')])},
    'settings_change': {'script': tap_script([
        PLAY, (2.0, 'MainCanvas/BtnSet'), (1.0, 'MainCanvas/SetLayer/Panel/SoundRow/Switch'),
        (0.5, 'MainCanvas/SetLayer/Panel/VibrateRow/Switch'),
        (0.5, 'MainCanvas/SetLayer/Panel/Close')])},
    'shop_visit': {'after': 'won_video_claim', 'script': tap_script([
        PLAY, (2.0, 'MainCanvas/BtnShop'),
        (1.5, 'MainCanvas/ShopLayer/Panel/ArrowGroup/ArrowView/Content/0/1'),
        (1.0, 'MainCanvas/ShopLayer/BtnGet'), (8.0, 'MainCanvas/ShopLayer/Close')])},
}


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, text=True, **kw)
    if done.returncode != 0:
        sys.exit(f'{" ".join(args)} failed ({done.returncode}):\n{done.stderr}')
    return done


def expected(binary, recording):
    done = run([binary, '--headless', '--content', CONTENT, '--replay', recording])
    frames = [line.split()[-1] for line in done.stderr.splitlines()
              if line.startswith('replay: run ended at frame')]
    lines = ['# what `quiverfall --headless --replay` of the recording beside it must print;',
             '# written by tools/make_replays.py']
    ends = [l for l in done.stdout.splitlines() if l.startswith('{"event":"run_end"')]
    if len(frames) != len(ends):
        sys.exit(f'{recording}: {len(ends)} run ends but {len(frames)} frames')
    lines += [f'frame {f} {end}' for f, end in zip(frames, ends)]
    lines += [l for l in done.stdout.splitlines() if l.startswith('{"event":"final_record"')]
    return '\n'.join(lines) + '\n'


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'quiverfall')
    work = tempfile.mkdtemp(prefix='quiverfall-replays-')
    try:
        for name, how in SESSIONS.items():
            data = os.path.join(work, name)
            if 'after' in how:
                shutil.copytree(os.path.join(work, how['after']), data)
            recording = os.path.join(OUT, name + '.txt')
            args = [binary, '--headless', '--content', CONTENT, '--data-dir', data,
                    '--record', recording]
            args += how.get('args', [])
            if 'script' in how:
                script = os.path.join(work, name + '.script')
                with open(script, 'w') as f:
                    f.write(how['script'])
                args += ['--script', script]
            else:
                args += how['autoplay']
            run(args)
            with open(os.path.join(OUT, name + '.expected'), 'w') as f:
                f.write(expected(binary, recording))
            print(f'tests/replays/{name}.txt: {os.path.getsize(recording)} bytes')
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
