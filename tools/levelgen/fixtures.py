import json
import os
OUT=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'tests', 'level')
def level(name, track_len, gates=(), squads=(), steps=(), spacing=3.2):
    end=track_len
    podiums=[]
    for i,(mag,sq) in enumerate(steps):
        podiums.append({'name':f'Podium ({i})','template':'Quiverfall/Prefabs/podium/Podium',
          'transform':{'position':[0,0,round(1.0+spacing*i,3)]},
          'components':[{'component':'Podium','magnification':mag}],
          'patches':[{'path':'enemy_papa','children':[
             {'name':f'Squad ({j})','template':'Quiverfall/Prefabs/enemy/EnemySoldier',
              'transform':{'position':[(j-(len(sq)-1)/2)*1.6,0,0]},
              'components':[{'component':'EnemySoldier','hp':hp,'default_coin':coin,'increase_zoom':0}]}
             for j,(hp,coin) in enumerate(sq)]}]})
    dest=end+1.0+spacing*max(len(steps),1)+3.0
    m={'name':name,'components':[
        {'component':'MapHelper','end_target':'end_target','destination':'destination','path':'.','path_list':['Road/Road (0)']},
        {'component':'PathDefind','helper':'.'}],
       'children':[
        {'name':'Road','children':[{'name':'Road (0)','components':[{'component':'RoadHelper','helper':['Road/Road (0)/Segment (0)']}],
          'children':[{'name':'Segment (0)','children':[
             {'name':'start','transform':{'position':[0,0,0]}},
             {'name':'control','transform':{'position':[0,0,end/2]}},
             {'name':'end','transform':{'position':[0,0,end]}}]}]}]},
        {'name':'Gates','children':[
           {'name':f'Gate ({k})','template':f'Quiverfall/Prefabs/gate/{cls}','transform':{'position':[0,0,z]},
            'components':[{'component':cls,'magnification':m}]} for k,(z,cls,m) in enumerate(gates)]},
        {'name':'Enemies','children':[
           {'name':f'Squad ({k})','template':'Quiverfall/Prefabs/enemy/EnemySergeant','transform':{'position':[0,0,z]},
            'components':[{'component':'EnemySergeant','hp':hp,'default_coin':coin,'increase_zoom':0},
                          {'component':'BoxCollider','center':[0,1.5,0],'size':[6.5,3,1]}]} for k,(z,hp,coin) in enumerate(squads)]},
        {'name':'Check','tag':'Check','transform':{'position':[0,0,end-6]},'components':[
           {'component':'BoxCollider','center':[0,2.5,0],'size':[16,6,0.5]},{'component':'CheckHelper'}]},
        {'name':'Podiums','transform':{'position':[0,0,end]},'children':podiums},
        {'name':'end_target','transform':{'position':[0,0,end]}},
        {'name':'destination','tag':'Destination','transform':{'position':[0,0,round(dest,3)]},'components':[
           {'component':'BoxCollider','center':[0,2.5,0],'size':[16,6,2]},{'component':'DestinationHelper'}]}]}
    with open(f'{OUT}/{name}.json','w') as f: json.dump(m,f,indent=1); f.write('\n')

# Wins on the third step (x1.4) with a pot of 10 + 12 + 15 = 37.
level('run_podium_win', 40, gates=[(12,'IncreasePortalStatic',10)],
      steps=[(1.0,[(2,10)]),(1.2,[(3,12)]),(1.4,[(3,15),(20,100)]),(1.6,[(1,1000)])])
# Every one of the 21 steps falls; the run is won at the destination.
level('run_clear_all', 40, gates=[(12,'IncreasePortalStatic',60)],
      steps=[(round(1.0+0.2*i,1),[(2,5)]) for i in range(21)])
# A "-5" gate with a single arrow.
level('run_reduce_loss', 40, gates=[(12,'ReducePortalStatic',5)], steps=[(1.0,[(1,1)])])
# A squad of 5 against 1 + 2 arrows.
level('run_squad_loss', 40, gates=[(8,'IncreasePortalStatic',2)], squads=[(20,5,40)], steps=[(1.0,[(1,1)])])
print('ok')
