import json, math
import os
P=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'Quiverfall', 'Prefabs')
def bez(p0,p1,p2,t):
    return [ (1-t)**2*a + 2*(1-t)*t*b + t*t*c for a,b,c in zip(p0,p1,p2)]
def track(m):
    road=[c for c in m['children'] if c['name']=='Road'][0]
    pts=[]
    for piece in road['children']:
        for seg in piece['children']:
            p0,p1,p2=[c['transform']['position'] for c in seg['children']]
            for i in range(200):
                pts.append(bez(p0,p1,p2,i/200))
    pts.append(p2)
    cum=[0.0]
    for a,b in zip(pts,pts[1:]): cum.append(cum[-1]+math.dist(a,b))
    return pts,cum
def at(pts,cum,d):
    for i in range(1,len(cum)):
        if cum[i]>=d: break
    a,b=pts[i-1],pts[i]
    f=(d-cum[i-1])/max(1e-9,cum[i]-cum[i-1])
    p=[x+(y-x)*f for x,y in zip(a,b)]
    yaw=math.degrees(math.atan2(b[0]-a[0], b[2]-a[2]))
    return p,yaw
def r(v): return round(v,3)

GATE={'+':'Increase','-':'Reduce','X':'Multiply','/':'Division'}
def gate_entry(name, spec, pos, yaw, side, sweep):
    kind=GATE[spec[0]]; m=int(spec[1:])
    cls=f"{kind}Portal{'Dynamic' if sweep else 'Static'}"
    rad=math.radians(yaw)
    right=(math.cos(rad),0,-math.sin(rad))
    p=[pos[0]+right[0]*1.5*side, pos[1], pos[2]+right[2]*1.5*side]
    comp={'component':cls,'magnification':m}
    if sweep: comp.update({'full_offset':1.0,'time':sweep})
    return {'name':name,'template':f'Quiverfall/Prefabs/gate/{cls}',
            'transform':{'position':[r(p[0]),0,r(p[2])],'rotation':[0,r(yaw),0]},'components':[comp]}
SQUAD={'S':'EnemySoldier','G':'EnemySergeant','L':'EnemyLieutenants'}
COIN={'S':(10,2),'G':(25,5),'L':(50,10)}
def squad_entry(name, kind, hp, pos=None, yaw=0, width=None):
    cls=SQUAD[kind]; coin,zoom=COIN[kind]
    e={'name':name,'template':f'Quiverfall/Prefabs/enemy/{cls}',
       'components':[{'component':cls,'hp':hp,'default_coin':coin,'increase_zoom':zoom}]}
    if pos is not None: e['transform']={'position':[r(pos[0]),0,r(pos[2])],'rotation':[0,r(yaw),0]}
    if width:  # a track squad holds the whole road: it cannot be steered around
        h={'S':2.4,'G':3.0,'L':3.6}[kind]
        e['components'].append({'component':'BoxCollider','center':[0,h/2,0],'size':[width,h,1.0]})
    return e

LEVELS={
 # (distance, event): gate pairs "A|B" with optional sweep seconds, squads "kind:hp"
 0: [(22,'+10|X2',0),(45,'S:5'),(68,'+15|-5',0),(92,'X2|/2',3.0),(116,'G:12'),(140,'+20|-10',0),(165,'L:25')],
 1: [(20,'+8|X2',0),(40,'S:6'),(60,'X2|-4',2.6),(82,'+12|/2',0),(104,'G:12'),(126,'X3|-15',0),(150,'-8|+25',2.4),
     (172,'G:20'),(196,'X2|/3',0),(218,'L:22')],
 2: [(20,'+10|X2',0),(40,'S:7'),(60,'+15|-6',2.8),(82,'X2|/2',0),(104,'G:15'),(126,'X3|-12',2.4),(148,'L:28'),
     (170,'+30|/2',0),(192,'X2|-20',2.2),(214,'G:24'),(238,'+25|X2',2.0),(262,'L:45')],
}
# Steps: kinds by height, hit points growing so a stronger swarm climbs higher.
def step_squads(level, i):
    base=[2,3,3][level]
    kind='S' if i<7 else ('G' if i<14 else 'L')
    hp=base+i+ (i//4)*level
    if i % 3 == 2:  # every third step holds two squads
        return [(kind,max(1,hp//2+1)),(kind,max(1,hp//2+1))]
    return [(kind,hp)]

for n in range(3):
    path=f'{P}/map/Map_{n}.json'
    m=json.load(open(path))
    pts,cum=track(m)
    kids={c['name']:c for c in m['children']}
    gates=[]; enemies=[]
    for k,ev in enumerate(LEVELS[n]):
        d=ev[1] and ev[0]
        pos,yaw=at(pts,cum,ev[0])
        if '|' in ev[1]:
            a,b=ev[1].split('|')
            sweep=ev[2]
            gates.append(gate_entry(f'Pair ({k}) L',a,pos,yaw,-1,sweep))
            gates.append(gate_entry(f'Pair ({k}) R',b,pos,yaw,+1,sweep))
        else:
            kind,hp=ev[1].split(':')
            enemies.append(squad_entry(f'Squad ({k})',kind,int(hp),pos,yaw,width=6.5))
    kids['Gates']['children']=gates
    kids['Enemies']['children']=enemies
    steps=[]
    for i in range(21):
        mag=round(1.0+0.2*i,1)
        squads=[]
        sq=step_squads(n,i)
        for j,(kind,hp) in enumerate(sq):
            x=0 if len(sq)==1 else (-1.6 if j==0 else 1.6)
            e=squad_entry(f'{SQUAD[kind]} ({j})',kind,hp)
            e['transform']={'position':[x,0,0],'rotation':[0,180,0]}
            squads.append(e)
        steps.append({'name':f'Podium ({i})','template':'Quiverfall/Prefabs/podium/Podium',
                      'transform':{'position':[0,0,r(1.0+3.2*i)]},
                      'components':[{'component':'Podium','magnification':mag}],
                      'patches':[{'path':'enemy_papa','children':squads}]})
    kids['Podiums']['children']=steps
    with open(path,'w') as f:
        json.dump(m,f,indent=1,ensure_ascii=False); f.write('\n')
    # report the best and worst paths
    best=worst=1
    def apply(nv,spec):
        op=spec[0]; v=int(spec[1:])
        if op=='+': return nv+v
        if op=='-': return nv-v if nv>=v else -1
        if op=='X': return nv*v
        if op=='/': return nv-nv//v
    for ev in LEVELS[n]:
        if '|' in ev[1]:
            a,b=ev[1].split('|')
            ra,rb=apply(best,a),apply(best,b); best=max(ra,rb)
            wa,wb=apply(worst,a),apply(worst,b); worst=min(wa,wb)
        else:
            hp=int(ev[1].split(':')[1])
            best = best-hp if best>hp else -1
            worst = worst-hp if worst>hp else -1
        if worst<0: worst=-10**9
    # podium climb with best
    arrows=best; top=0
    for i in range(21):
        need=sum(h for _,h in step_squads(n,i))
        if arrows>need: arrows-=need; top=i+1
        else: break
    print(f'Map_{n}: track {cum[-1]:.1f}, best arrival {best}, worst {worst}, best climbs {top} steps')
