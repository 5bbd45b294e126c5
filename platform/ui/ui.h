#pragma once
// The interface toolkit in one include: canvases, rect layout, images, labels, buttons, scroll
// views, a horizontal layout group and hit testing of the primary pointer. Each piece has its
// own header; this one gathers them for code that uses the toolkit as a whole.
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_grid_layout.h"
#include "platform/ui/ui_hit_test.h"
#include "platform/ui/ui_horizontal_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_rect_transform.h"
#include "platform/ui/ui_registration.h"
#include "platform/ui/ui_safe_area.h"
#include "platform/ui/ui_scroll_view.h"
#include "platform/ui/ui_text.h"
