/*
 * Turns a downloaded GIF into interface pictures and steps through them from fixed_update(), which
 * also retries Init() until GifNet reports its images loaded. _ironGifInfo marks the change from
 * waiting to playing, and mTime serves both phases: first as the start delay, then as the age of
 * the current frame. Once loading is over, a missing image or a failed decode deactivates the
 * whole game object.
 */
#include "services/promo/gif_player.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/url_opener.h"
#include "platform/gif/gif_decoder.h"
#include "platform/ui/ui.h"
#include "services/analytics/td_scenes.h"
#include "services/promo/daru_voze_reader.h"
#include "services/promo/gif_net.h"
#include "services/promo/promo_settings.h"

// Looked up on first use and kept in net_; a null result is asked for again at the next call.
GifNet* GifPlayer::net() {
  if (!net_) net_ = GifNet::Instance(engine());
  return net_.get();
}

void GifPlayer::awake() {
  if (auto* button = get_component<engine::UiButton>()) {
    const engine::Ref<GifPlayer> self(this);
    button->add_on_click([self] {
      if (self) self->OnClick();
    });
  }
}

void GifPlayer::start() {
  if (DisplayOnImage) DisplayOnImage->set_enabled(false);  // nothing shows until set-up
  started_ = true;
}

void GifPlayer::fixed_update() {
  if (!started_) return;
  mTime += static_cast<float>(engine().time().delta);
  if (!_ironGifInfo) {
    if (mTime > 0.1f) Init();
    return;
  }
  if (_sprites.empty() || !DisplayOnImage) return;
  // At most one change per step, and time past the delay is dropped: with 0.02 s steps a 0.05 s
  // frame stays for three steps, 0.06 s.
  if (mTime >= mFrameDelay[static_cast<std::size_t>(mCurFrame)]) {
    mCurFrame = (mCurFrame + 1) % static_cast<int>(_sprites.size());
    mTime = 0.0f;
    DisplayOnImage->picture = _sprites[static_cast<std::size_t>(mCurFrame)];
  }
}

void GifPlayer::Init() {
  GifNet* gif_net = net();
  if (!gif_net || !gif_net->GifLoaded) return;
  _ironGifInfo = gif_net->GetGifInfo(Index);
  if (!_ironGifInfo || _ironGifInfo->GifImg.empty()) {
    game_object().set_active(false);
    return;
  }
  // The time spent waiting must not count towards the first frame's delay.
  mTime = 0.0f;
  auto* decoder = engine().service<engine::GifDecoder>();
  engine::GifImage image;
  std::string error;
  if (!decoder) {
    error = "there is no GIF decoder on this platform";
  } else {
    decoder->decode(_ironGifInfo->GifImg, PromoSettings::get(engine().content_root()).gif, image,
                    error);
  }
  // A missing decoder leaves the image empty too, so both failures end here, each with its own
  // text in error.
  if (image.frames.empty()) {
    engine::log_error("promo: GIF \"" + printable(_ironGifInfo->Img) + "\" is not shown: " + error);
    game_object().set_active(false);
    return;
  }
  if (DisplayOnImage) DisplayOnImage->set_enabled(true);
  // Both vectors grow together, so mCurFrame indexes a picture and its delay alike.
  for (engine::GifFrame& frame : image.frames) {
    _sprites.push_back(std::make_shared<engine::UiPicture>(image.size, std::move(frame.rgba)));
    mFrameDelay.push_back(frame.delay_seconds);
  }
}

void GifPlayer::OnClick() {
  if (!_ironGifInfo) return;
  TdScenes::Instance(world()).event_custom("导量GIF_1", "点击", "1");
  if (auto* opener = engine().service<engine::UrlOpener>())
    opener->open(_ironGifInfo->Url);
  else
    engine::log_info("promo: no URL opener on this platform; the page is not opened");
}
