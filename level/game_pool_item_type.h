#pragma once
#include <cstdint>

namespace KestrelQuiverfall {

/// The pooled arrow skins, in the order of GamePoolController::pool_type and of the
/// record's equipped skin index.
enum class GamePoolItemType : std::int32_t {
  FishboneArrow = 0,
  StickArrow = 1,
  ElemenlArrow = 2,
  RedArrow = 3,
  OrangeBlueArrow = 4,
  SpatulaArrow = 5,
  BlackArrow = 6,
  CentipedeArrow = 7,
  GreenArrow = 8,
  MagicWandArrow = 9,
  BarbecueArrow = 10,
  BaguetteArrow = 11,
};

inline constexpr int kPooledSkinCount = 12;

}  // namespace KestrelQuiverfall
