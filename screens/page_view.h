#pragma once
// Pages over a horizontal scroll view: after a swipe the view glides to the nearest page (a swipe's
// momentum carries it on by `sensitivity`), page changes are announced, and pageTo jumps.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {
class UiScrollView;
}

namespace KestrelQuiverfall {

class PageView : public engine::Component {
 public:
  engine::Ref<engine::UiScrollView> rect;
  /// Normalised horizontal position of the page the glide goes to.
  float targethorizontal = 0.0f;
  bool isDrag = false;
  /// Normalised position of each page, in page order.
  std::vector<float> posList;
  std::int32_t currentPageIndex = -1;
  /// At most one subscriber.
  std::function<void(std::int32_t)> OnPageChanged;
  bool stopMove = true;
  float smooting = 4.0f;
  float sensitivity = 0.0f;
  float startTime = 0.0f;
  float startDragHorizontal = 0.0f;

  void pageTo(std::int32_t index);
  void SetPageIndex(std::int32_t index);
  void OnBeginDrag();
  void OnEndDrag();

  void awake() override;
  /// The page positions, from the content as it stands once every object of the scene is awake
  /// (the shop has built its pages by then).
  void start() override;
  void update() override;
};

/// The same paging under the second name the scene data may use.
class KestrelPageView : public PageView {};

}  // namespace KestrelQuiverfall
