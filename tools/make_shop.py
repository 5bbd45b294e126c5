#!/usr/bin/env python3
"""Writes the shop's scene data: the shop layer inside MainCanvas.json, the templates it copies
(a page, a skin tile, a page dot) and the preview stage with its camera.

    python3 tools/make_shop.py

Canvas units, 1080x1920, offsets from the parent's centre (y up). The upper part of the layer is
left see-through: the stage camera shows the turning arrow there while the shop is open.
"""
import json
import os

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'content')
PREFABS = os.path.join(CONTENT, 'Quiverfall', 'Prefabs')

WHITE = [1, 1, 1, 1]
SELECTED = 'shape:round#F5A623'
UNSELECTED = 'shape:round#34495E'
DOT = 'shape:circle#95A5A6'
DOT_CURRENT = 'shape:circle#F5A623'
LOCK_OPEN = 'shape:round#27AE6080'    # requirement met: can be unlocked by video now
LOCK_CLOSED = 'shape:round#2C3E5090'  # not yet

PAGE_W, PAGE_H = 883, 620
TILE_W, TILE_H = 220, 262


def rect(w, h, **kw):
    r = {'component': 'UiRect', 'size': [w, h]}
    r.update(kw)
    return r


def image(sprite, color=WHITE, raycast=True):
    i = {'component': 'UiImage', 'color': color, 'sprite': sprite}
    if not raycast:
        i['raycast_target'] = False
    return i


def text(t, size, color=WHITE, align='center'):
    return {'component': 'UiText', 'text': t, 'size': size, 'color': color, 'alignment': align}


def button(target, call):
    return {'component': 'UiButton', 'on_click': {'target': target, 'call': call}}


def node(name, pos, components, children=None, active=True):
    n = {'name': name, 'transform': {'position': [pos[0], pos[1], 0]}, 'components': components}
    if not active:
        n['active'] = False
    if children:
        n['children'] = children
    return n


def label(name, pos, t, size, w=400, h=80, color=WHITE):
    return node(name, pos, [rect(w, h), text(t, size, color)])


def skin_tile():
    return {
        'name': 'ShopSkinItem',
        'components': [
            rect(TILE_W, TILE_H),
            image('shape:round#ECF0F1'),
            button('.', 'ShopItemHelper.on_click_me'),
            {'component': 'ShopItemHelper', 'type': 'skin', 'silhouette': 'Silhouette',
             'choice_tips': 'Owned', 'locked_tips': 'Locked', 'need': 'Locked/Need',
             'locked_tips_fram': [LOCK_OPEN, LOCK_CLOSED]},
        ],
        'children': [
            node('Silhouette', (0, 20), [rect(196, 196), image('shape:rect', raycast=False)]),
            node('Owned', (0, -108), [rect(200, 40)],
                 [label('OwnedText', (0, 0), 'OWNED', 26, 200, 40, [0.2, 0.25, 0.3, 1])]),
            node('Locked', (0, 0), [rect(TILE_W, TILE_H), image(LOCK_CLOSED, raycast=False)], [
                label('LockText', (0, 105), 'LOCKED', 28, 220, 40),
                label('NeedText', (-40, -105), 'WINS', 26, 110, 40),
                node('Need', (58, -105), [rect(80, 50), text('0', 40)]),
            ], active=False),
            # The equipped mark: found by the shop at "<page>/<skin>/choice".
            node('choice', (0, -108), [rect(210, 48), image('shape:round#27AE60', raycast=False)],
                 [label('ChoiceText', (0, 0), 'EQUIPPED', 28, 200, 44)], active=False),
        ],
    }


def page():
    return {'name': 'ShopPage',
            'components': [rect(PAGE_W, PAGE_H),
                           {'component': 'UiGridLayout', 'columns': 3, 'step': [250, 292]}]}


def page_dot():
    return {'name': 'ShopPageCountItem',
            'components': [rect(44, 44), image(DOT), button('.', 'ShopPageCountItemHelper.on_click_me'),
                           {'component': 'ShopPageCountItemHelper'}]}


def enemy_card(x, picture, name):
    return node(name.replace(' ', ''), (x, 40), [rect(280, 380), image('shape:round#ECF0F1', raycast=False)], [
        node('Figure', (0, 40), [rect(250, 250), image(picture, raycast=False)]),
        node('NameBar', (0, -130), [rect(260, 56), image('shape:round#34495E', raycast=False)],
             [label('Name', (0, 0), name, 30, 250, 50)]),
    ])


def shop_layer():
    panel_y = -470
    arrow_group = node('ArrowGroup', (0, 0), [rect(0, 0, anchor_min=[0, 0], anchor_max=[1, 1])], [
        node('ArrowView', (0, -50), [
            rect(PAGE_W, PAGE_H), image('shape:rect', [0, 0, 0, 0]),
            {'component': 'UiScrollView', 'content': 'Panel/ArrowGroup/ArrowView/Content',
             'horizontal': True, 'vertical': False},
            {'component': 'PageView', 'sensitivity': 1.0},
        ], [
            node('Content', (0, 0), [
                rect(0, PAGE_H, anchor_min=[0, 0.5], anchor_max=[0, 0.5], pivot=[0, 0.5]),
                {'component': 'UiHorizontalLayout', 'enabled': False},
            ]),
        ]),
        node('PageCount', (0, -400), [rect(124, 44), {'component': 'UiHorizontalLayout', 'spacing': 36}]),
    ])
    enemy_group = node('EnemyGroup', (0, 0), [rect(0, 0, anchor_min=[0, 0], anchor_max=[1, 1])], [
        enemy_card(-310, 'Quiverfall/Image/Enemy/0', 'SOLDIER'),
        enemy_card(0, 'Quiverfall/Image/Enemy/1', 'SERGEANT'),
        enemy_card(310, 'Quiverfall/Image/Enemy/2', 'LIEUTENANT'),
        label('EnemyHint', (0, -260), 'They wait on the track and the podium', 32, 900, 50),
    ], active=False)
    # Pages beside the one in view stick out of the scroll view (the toolkit does not clip): the
    # two side curtains, drawn over them, hide them and take their taps.
    curtain = lambda name, x: node(name, (x, -50), [rect(100, PAGE_H + 20), image('shape:rect#1B2631')])
    panel = node('Panel', (0, panel_y), [rect(1080, 960), image('shape:rect#1B2631')], [
        node('TabArrow', (-230, 400), [rect(420, 100), image(SELECTED),
                                       button('ShopLayer', 'ShopLayerHelper.on_click_arrow')],
             [label('TabArrowText', (0, 0), 'ARROWS', 44)]),
        node('TabEnemy', (230, 400), [rect(420, 100), image(UNSELECTED),
                                      button('ShopLayer', 'ShopLayerHelper.on_click_enemy')],
             [label('TabEnemyText', (0, 0), 'ENEMIES', 44)]),
        arrow_group,
        curtain('CurtainLeft', -492),
        curtain('CurtainRight', 492),
        enemy_group,
    ])
    spin = lambda name, x, left, t: node(name, (x, 160), [
        rect(130, 130), image('shape:circle#F5A623'), {'component': 'UiButton'},
        {'component': 'ButtonHelper', 'is_left': left, 'papa': 'ShopLayer'}],
        [label(name + 'Text', (0, 4), t, 64, 120, 100)])
    return {
        'name': 'ShopLayer',
        'transform': {'position': [1080, 0, 0]},
        'components': [
            rect(0, 0, anchor_min=[0, 0], anchor_max=[1, 1]),
            # See-through, but it takes every tap that reaches it: nothing under the shop starts.
            image('shape:rect', [0, 0, 0, 0]),
            {'component': 'Animator', 'controller': 'anim/ui/ShopLayer'},
            {'component': 'ShopLayerHelper',
             'arrow_group': 'ShopLayer/Panel/ArrowGroup',
             'enemy_group': 'ShopLayer/Panel/EnemyGroup',
             'btn_unlock_arrow': 'ShopLayer/BtnGet',
             'page_count_item': 'Quiverfall/Prefabs/ui/shop/ShopPageCountItem',
             'page_item': 'Quiverfall/Prefabs/ui/shop/ShopPage',
             'skin_item': 'Quiverfall/Prefabs/ui/shop/ShopSkinItem',
             'arrow_count': 'ShopLayer/Panel/ArrowGroup/ArrowView/Content',
             'btn_arrow': 'ShopLayer/Panel/TabArrow',
             'btn_enemy': 'ShopLayer/Panel/TabEnemy',
             'btn_arrow_fram': [SELECTED, UNSELECTED],
             'btn_enemy_fram': [SELECTED, UNSELECTED],
             'arrow_view': 'ShopLayer/Panel/ArrowGroup/ArrowView',
             'arrow_page_count_papa': 'ShopLayer/Panel/ArrowGroup/PageCount',
             'page_count_fram': [DOT, DOT_CURRENT],
             'player': 'ShopLayer'},
        ],
        'children': [
            # The header covers the main screen's own buttons while the shop is open.
            node('Header', (0, 710), [rect(1080, 500), image('shape:rect#1B2631')], [
                label('TitleText', (0, 90), 'SHOP', 72, 600, 110),
                label('HintText', (0, -60), 'Win levels, watch a video, equip a new arrow', 30, 1000, 60,
                      [0.75, 0.8, 0.9, 1]),
            ]),
            node('Close', (420, 840), [rect(130, 110), image('shape:round#C0392B'),
                                       button('ShopLayer', 'ShopLayerHelper.on_click_close')],
                 [label('CloseText', (0, 0), 'X', 56, 120, 90)]),
            spin('Left', -400, True, '<'),
            spin('Right', 400, False, '>'),
            node('BtnGet', (0, 75), [rect(380, 120), image('shape:round#27AE60'),
                                      button('ShopLayer', 'ShopLayerHelper.on_click_get')],
                 [label('GetText', (0, 0), 'GET  (VIDEO)', 46, 360, 90)], active=False),
            panel,
        ],
    }


def fix_paths(entry, root_name):
    """References in MainCanvas are paths from the canvas root; the panel's scroll view content
    is written relative to the layer above: make it a full path."""
    for c in entry.get('components', []):
        if c.get('component') == 'UiScrollView':
            c['content'] = root_name + '/' + c['content']
    for child in entry.get('children', []):
        fix_paths(child, root_name)


def stage():
    return {
        'name': 'ShopStage',
        'children': [
            {'name': 'Stage', 'transform': {'position': [2498, 0, 0]},
             'components': [{'component': 'StageHelper', 'late': [2498, 0, 0]}]},
            # The turntable's plinth: stands still while the arrow turns above it.
            {'name': 'Plinth', 'transform': {'position': [2498, -0.8, 0], 'scale': [0.08, 0.4, 0.27]},
             'components': [{'component': 'MeshRenderer', 'model': 'PodiumStep',
                             'tint': [0.62, 0.68, 0.85, 1]}]},
            {'name': 'StageCamera', 'active': False,
             # From the side, a little low: the arrow lies across the view, above its centre,
             # in the band the shop leaves open between its header and its panel.
             'transform': {'position': [2492, 2.2, 0], 'rotation': [26, 90, 0]},
             'components': [{'component': 'Camera', 'depth': 1, 'fov': 40, 'far': 100,
                             'sky_top': [0.16, 0.2, 0.32, 1], 'sky_bottom': [0.45, 0.52, 0.7, 1],
                             'fog_color': [0.45, 0.52, 0.7, 1], 'fog_start': 60, 'fog_end': 100,
                             'ground_color': [0.3, 0.34, 0.45, 1], 'ground_height': -0.9}]},
        ],
    }


def write(path, obj, indent=2):
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(obj, f, indent=indent, ensure_ascii=False)
        f.write('\n')


def main():
    ui = os.path.join(PREFABS, 'ui')
    write(os.path.join(ui, 'shop', 'ShopSkinItem.json'), skin_tile())
    write(os.path.join(ui, 'shop', 'ShopPage.json'), page())
    write(os.path.join(ui, 'shop', 'ShopPageCountItem.json'), page_dot())
    write(os.path.join(PREFABS, 'shop', 'ShopStage.json'), stage())

    canvas_path = os.path.join(ui, 'MainCanvas.json')
    with open(canvas_path, encoding='utf-8') as f:
        canvas = json.load(f)
    layer = shop_layer()
    fix_paths(layer, 'ShopLayer')
    canvas['children'] = [layer if c['name'] == 'ShopLayer' else c for c in canvas['children']]
    for c in canvas['children']:
        if c['name'] == 'BtnShop':
            for comp in c['components']:
                if comp['component'] == 'UiButton':
                    comp['on_click'] = {'target': '.', 'call': 'GameUIController.on_click_shop'}
    write(canvas_path, canvas, indent=1)


if __name__ == '__main__':
    main()
