import json, os
ROOT=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content')
def dump(rel, obj):
    path=os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path,'w') as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write('\n')

# ---- gates
models={'Increase':'GateIncrease','Reduce':'GateReduce','Multiply':'GateMultiply','Division':'GateDivision'}
colors={'Increase':[0.25,0.75,1.0,0.55],'Reduce':[1.0,0.3,0.3,0.55],'Multiply':[0.3,1.0,0.45,0.55],'Division':[1.0,0.65,0.2,0.55]}
signs={'Increase':'+','Reduce':'-','Multiply':'X','Division':'\u00f7'}
types={'Increase':0,'Reduce':1,'Multiply':2,'Division':3}
defaults={'Increase':10,'Reduce':5,'Multiply':2,'Division':2}
for kind in types:
    for motion in ('Static','Dynamic'):
        cls=f'{kind}Portal{motion}'
        comp={'component':cls,'son':'son','type':types[kind],'magnification':defaults[kind],'tips':'son/Label'}
        if motion=='Dynamic':
            comp.update({'full_offset':1.2,'time':2.4})
        dump(f'Quiverfall/Prefabs/gate/{cls}.json', {
          'name':cls,'tag':'Portal','components':[comp],
          'children':[{'name':'son','children':[
             {'name':'ban1','tag':'Portal','components':[
                 {'component':'BoxCollider','center':[0,1.6,0],'size':[3.1,3.2,0.4]},
                 {'component':'PortalTriggerHelper'}]},
             {'name':'Frame','components':[{'component':'MeshRenderer','model':models[kind],'tint':colors[kind]}]},
             {'name':'Label','transform':{'position':[0,3.7,-0.1]},'components':[
                 {'component':'TextMesh','text':signs[kind]+str(defaults[kind]),'size':0.9,'color':[1,1,1,1]}]}]}]})

# ---- squads
squads={'EnemySoldier':dict(hp=5,coin=10,zoom=2,slots=3,size=[1.2,2.4,1.0],tint=[0.85,0.3,0.3,1]),
        'EnemySergeant':dict(hp=12,coin=25,zoom=5,slots=4,size=[1.6,3.0,1.2],tint=[0.55,0.35,0.85,1]),
        'EnemyLieutenants':dict(hp=25,coin=50,zoom=10,slots=5,size=[2.0,3.6,1.4],tint=[0.25,0.25,0.3,1])}
for cls,d in squads.items():
    w,h,dz=d['size']
    slots=[]
    for i in range(d['slots']):
        x=(i-(d['slots']-1)/2)*w/d['slots']
        slots.append({'name':f'Slot{i}','transform':{'position':[round(x,3),round(h*(0.35+0.12*(i%3)),3),-dz/2]}})
    dump(f'Quiverfall/Prefabs/enemy/{cls}.json', {
      'name':cls,'tag':'Enemy','components':[
        {'component':cls,'hp':d['hp'],'default_coin':d['coin'],'increase_zoom':d['zoom'],
         'particle_player':'Burst','player':'.','arrow_location':[f'Figure/Slot{i}' for i in range(d['slots'])]},
        {'component':'BoxCollider','center':[0,h/2,0],'size':[w,h,dz]},
        {'component':'Animator','controller':'anim/EnemySquad','enabled':False}],
      'children':[
        {'name':'Figure','components':[{'component':'MeshRenderer','model':cls,'tint':d['tint'],'blob_shadow':True}],
         'children':slots},
        {'name':'Burst','transform':{'position':[0,h/2,0]},'components':[
            {'component':'ParticleSystem','burst':40,'lifetime':0.8,'speed':5,'spread':1,'size':0.2,
             'color_start':[1,0.85,0.3,1],'color_end':[0.9,0.2,0.1,0]}]}]})

dump('anim/EnemySquad.json', {'states':{
   'Idle':{'length':0,'loop':False,'tracks':[]},
   'Die':{'length':0.6,'loop':False,'tracks':[
      {'path':'Figure','property':'rotation','keys':[[0,0,0,0],[0.6,-85,0,0]]},
      {'path':'Figure','property':'position','keys':[[0,0,0,0],[0.6,0,0.1,0.6]]}]}},
   'default':'Idle'})

# ---- podium step
states={}
for n in range(1,22):
    states[f'Podium{n}']={'length':0.5,'loop':False,'tracks':[
        {'path':'Step','property':'position','keys':[[0,0,0,0],[0.15,0,-0.25,0],[0.5,0,0,0]]},
        {'path':'Labels','property':'scale','keys':[[0,1,1,1],[0.15,1.25,1.25,1.25],[0.5,1,1,1]]}]}
dump('anim/PodiumStep.json', {'states':states})

fireworks=[]
for i,(x,z) in enumerate([(-4,1),(4,1)]):
    fireworks.append({'name':f'Firework ({i})','active':False,'transform':{'position':[x,4,z]},
                      'template':'Quiverfall/Prefabs/fx/Firework'})
dump('Quiverfall/Prefabs/podium/Podium.json', {
  'name':'Podium','tag':'Podium','components':[
     {'component':'Podium','magnification':1.0,'enemy_papa':'enemy_papa','text_papa':'Labels',
      'fireworks_effects':['Fireworks/Firework (0)','Fireworks/Firework (1)']},
     {'component':'BoxCollider','center':[0,2.5,0],'size':[14,6,0.6]},
     {'component':'Animator','controller':'anim/PodiumStep'}],
  'children':[
     {'name':'Step','transform':{'position':[0,0,1.5]},'components':[{'component':'MeshRenderer','model':'PodiumStep'}]},
     {'name':'Labels','children':[
        {'name':'Label (0)','transform':{'position':[-5.2,0.4,-0.2]},'components':[{'component':'TextMesh','text':'X1.0','size':0.9}]},
        {'name':'Label (1)','transform':{'position':[5.2,0.4,-0.2]},'components':[{'component':'TextMesh','text':'X1.0','size':0.9}]}]},
     {'name':'enemy_papa','tag':'Podium','transform':{'position':[0,0.3,1.5]}},
     {'name':'Fireworks','transform':{'position':[0,6,3]},'children':fireworks}]})

dump('Quiverfall/Prefabs/fx/Firework.json', {
  'name':'Firework','components':[
    {'component':'ParticleSystem','burst':80,'lifetime':1.4,'speed':6,'spread':1,'size':0.22,
     'gravity':[0,-3,0],'color_start':[1,0.9,0.4,1],'color_end':[1,0.2,0.6,0]},
    {'component':'FireworkHelper','local':True}]})
print('ok')
