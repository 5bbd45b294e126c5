#pragma once
// A collider that belongs to a squad; only its tag matters, `papa` names the squad.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class BaseEnemy;

class EnemyCollisionHelper : public engine::Component {
 public:
  engine::Ref<BaseEnemy> papa;
};

}  // namespace KestrelQuiverfall
