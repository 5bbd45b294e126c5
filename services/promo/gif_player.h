#pragma once
// Plays one promoted game's animated image on an interface image and opens that game's page
// when tapped. It stays invisible until the images are ready, then shows entry `Index` (entry 0
// when that one is missing) and steps its frames by their own delays at the fixed step; with no
// image at all, or one that cannot be decoded, it removes itself.
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "services/ads/daru_voze_info.h"

namespace engine {
class UiImage;
struct UiPicture;
}  // namespace engine

class GifNet;

class GifPlayer : public engine::Component {
 public:
  /// Which downloaded entry to play.
  int Index = 0;
  /// Where the frames are shown.
  engine::Ref<engine::UiImage> DisplayOnImage;
  /// The decoded frames.
  std::vector<std::shared_ptr<const engine::UiPicture>> _sprites;
  /// The entry being played; null until set up.
  std::shared_ptr<const IronGifInfo> _ironGifInfo;
  /// Seconds each frame stays.
  std::vector<float> mFrameDelay;
  int mCurFrame = 0;
  /// Seconds since the last frame change (before set-up: since activation).
  float mTime = 0.0f;

  /// Sets up the frames once the images are ready (tried at each fixed step after 0.1 s).
  void Init();
  /// Opens the promoted game's page, once set up.
  void OnClick();

  void awake() override;
  void start() override;
  void fixed_update() override;

 private:
  GifNet* net();
  engine::Ref<GifNet> net_;
  bool started_ = false;
};
