/*
 * Ties the names used in content to the component types and their members. The strings are what
 * templates and scenes spell out, so renaming one breaks content that uses it, while a C++ member
 * can be renamed freely as long as its string stays.
 */
#include "platform/ui/ui_registration.h"

#include "platform/ui/ui.h"
#include "platform/ui/ui_camera_frame.h"

namespace engine {

void register_ui_components(Registry& r) {
  r.add<Canvas>("Canvas")
      .field("reference_size", &Canvas::reference_size)
      .field("sorting_layer", &Canvas::sorting_layer)
      .field("sorting_order", &Canvas::sorting_order);
  // Content says "UiRect" although the class is UiRectTransform.
  r.add<UiRectTransform>("UiRect")
      .field("anchor_min", &UiRectTransform::anchor_min)
      .field("anchor_max", &UiRectTransform::anchor_max)
      .field("pivot", &UiRectTransform::pivot)
      .field("size", &UiRectTransform::size)
      .field("safe_area", &UiRectTransform::safe_area)
      .field("window_corner", &UiRectTransform::window_corner)
      .field("clip", &UiRectTransform::clip);
  // The run-time picture has no name here: it is a shared pointer that code sets.
  r.add<UiImage>("UiImage")
      .field("color", &UiImage::color)
      .field("sprite", &UiImage::sprite)
      .field("raycast_target", &UiImage::raycast_target);
  r.add<UiText>("UiText")
      .field("text", &UiText::text)
      .field("size", &UiText::size)
      .field("color", &UiText::color)
      .field("alignment", &UiText::alignment);
  // The four events are UiEvent members, whose FieldTraits accept one binding or a list of them.
  // Bindings read this way run after the listeners added from code.
  r.add<UiButton>("UiButton")
      .field("interactable", &UiButton::interactable)
      .field("on_click", &UiButton::on_click)
      .field("on_pointer_down", &UiButton::on_pointer_down)
      .field("on_pointer_up", &UiButton::on_pointer_up)
      .field("on_pointer_exit", &UiButton::on_pointer_exit);
  r.add<UiScrollView>("UiScrollView")
      .field("content", &UiScrollView::content)
      .field("horizontal", &UiScrollView::horizontal)
      .field("vertical", &UiScrollView::vertical)
      .field("drag_threshold", &UiScrollView::drag_threshold)
      .field("on_begin_drag", &UiScrollView::on_begin_drag)
      .field("on_end_drag", &UiScrollView::on_end_drag);
  // The defaults of the class, 3 columns and a step of 100 by 100, are what a grid made without
  // these fields starts from.
  r.add<UiGridLayout>("UiGridLayout")
      .field("columns", &UiGridLayout::columns)
      .field("step", &UiGridLayout::step);
  r.add<UiCameraFrame>("UiCameraFrame").field("camera", &UiCameraFrame::camera);
  r.add<UiHorizontalLayout>("UiHorizontalLayout")
      .field("spacing", &UiHorizontalLayout::spacing)
      .field("padding_left", &UiHorizontalLayout::padding_left)
      .field("padding_right", &UiHorizontalLayout::padding_right);
}

}  // namespace engine
