#pragma once
// One rewarded-video request and the claim its caller holds on it. A claim pays at most once:
// the facade runs its callback on the first reward of the video shown for it and never again;
// a withdrawn claim, one replaced by a newer request, or one whose owner is gone pays nothing.
#include <functional>
#include <memory>

#include "platform/core/game_object.h"

/// A rewarded-video completion: no arguments, no result.
using CallBackHandler = std::function<void()>;

/// Where one request stands. Waiting: no video was ready, the 6 s retry may still show one.
/// Showing: the network was told to show it and has not closed it yet. The last three are final.
enum class RewardStage { Waiting, Showing, Paid, Lapsed, Withdrawn };

struct RewardRequest {
  CallBackHandler callback;
  /// When set, the object the callback belongs to; once it is gone the reward is not paid.
  engine::ObjectHandle owner;
  RewardStage stage = RewardStage::Waiting;

  bool settled() const {
    return stage == RewardStage::Paid || stage == RewardStage::Lapsed ||
           stage == RewardStage::Withdrawn;
  }
};

/// What a caller keeps of its request. An empty claim (the request was refused because another
/// video is open) pays nothing and reports nothing pending.
class RewardClaim {
 public:
  RewardClaim() = default;
  explicit RewardClaim(std::shared_ptr<RewardRequest> request) : request_(std::move(request)) {}

  /// The request was taken (not refused while another video was open).
  explicit operator bool() const { return request_ != nullptr; }
  /// A reward may still come for it: waiting for a video or a video open.
  bool pending() const { return request_ && !request_->settled(); }
  /// Its video is on screen (or about to be): taps meant for the same reward must wait.
  bool showing() const { return request_ && request_->stage == RewardStage::Showing; }
  bool paid() const { return request_ && request_->stage == RewardStage::Paid; }
  /// Gives the request up: a video that still arrives or rewards later pays nothing.
  void withdraw() {
    if (pending()) {
      request_->stage = RewardStage::Withdrawn;
      request_->callback = nullptr;
    }
  }

 private:
  std::shared_ptr<RewardRequest> request_;
};
