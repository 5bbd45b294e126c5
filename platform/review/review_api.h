#pragma once
// The platform's in-app review API: request the review flow, then launch it with what the
// request returned. Both steps finish later, on the main loop (the backend's poll); whether a
// prompt is really shown is the platform's business, and the game never learns the rating.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

/// What a finished request hands to the launch (opaque to the game).
struct ReviewInfo {
  std::string token;
};

/// One asynchronous step. `done` turns true in a later poll; `error` is 0 on success.
struct ReviewOperation {
  bool done = false;
  int error = 0;
  ReviewInfo info;  // set by a successful request
};

class ReviewApi : public Engine::ServiceBase {
 public:
  ~ReviewApi() override = default;
  virtual std::shared_ptr<const ReviewOperation> request_review_flow() = 0;
  virtual std::shared_ptr<const ReviewOperation> launch_review_flow(const ReviewInfo& info) = 0;
};

/// The desktop and test backend: there is no store to ask, so every step is logged ("review:")
/// and recorded; tests set the error codes the next steps end with.
class RecordingReview : public ReviewApi {
 public:
  std::shared_ptr<const ReviewOperation> request_review_flow() override;
  std::shared_ptr<const ReviewOperation> launch_review_flow(const ReviewInfo& info) override;
  /// Finishes the steps asked for before this poll.
  void poll() override;

  /// Error codes the following requests / launches end with (0 = success).
  int request_error = 0;
  int launch_error = 0;
  int requests = 0;
  int launches = 0;

 private:
  std::vector<std::shared_ptr<ReviewOperation>> pending_;
  int next_token_ = 1;
};

}  // namespace engine
