#pragma once
// The thirteen arrow skins. The twelve pooled ones behave alike; WoodenArrow is the odd one
// that no pool item names.
#include "level/arrows/base_arrow.h"

namespace KestrelQuiverfall {

/// What every pooled skin does: back to the pool, reset when the pool takes it, and the
/// "ShowArrow" state at the holder's show speed.
class PooledSkinArrow : public BaseArrow {
 public:
  void on_pool_return() override;
  void destroy_self() override;
  void show_self() override;
};

class FishboneArrow final : public PooledSkinArrow {};
class StickArrow final : public PooledSkinArrow {};
class ElemenlArrow final : public PooledSkinArrow {};
class RedArrow final : public PooledSkinArrow {};
class OrangeBlueArrow final : public PooledSkinArrow {};
class SpatulaArrow final : public PooledSkinArrow {};
class BlackArrow final : public PooledSkinArrow {};
class CentipedeArrow final : public PooledSkinArrow {};
class GreenArrow final : public PooledSkinArrow {};
class MagicWandArrow final : public PooledSkinArrow {};
class BarbecueArrow final : public PooledSkinArrow {};
class BaguetteArrow final : public PooledSkinArrow {};

/// Not pooled: its return hook does nothing and its show only plays "ShowBarbecueArrow".
class WoodenArrow final : public BaseArrow {
 public:
  void on_pool_return() override {}
  void destroy_self() override;
  void show_self() override;
};

}  // namespace KestrelQuiverfall
