/*
 * Imitates a two-step review flow: each step fixes its outcome at once but queues the operation,
 * and poll() marks it done. Queue and caller share one object, so the caller sees that change
 * through its const pointer.
 */
#include "platform/core/log.h"
#include "platform/review/review_api.h"

namespace engine {

std::shared_ptr<const ReviewOperation> RecordingReview::request_review_flow() {
  ++requests;
  auto op = std::make_shared<ReviewOperation>();
  op->error = request_error;
  // A failed request leaves the token empty, which makes a launch with it end in code 1.
  if (op->error == 0) op->info.token = "desktop-review-" + std::to_string(next_token_++);
  log_info("review: request flow (no store on this platform; ends with code " +
           std::to_string(op->error) + ")");
  pending_.push_back(op);
  return op;
}

std::shared_ptr<const ReviewOperation> RecordingReview::launch_review_flow(const ReviewInfo& info) {
  ++launches;
  auto op = std::make_shared<ReviewOperation>();
  op->error =
      info.token.empty() ? 1 : launch_error;  // a launch without a granted request cannot run
  log_info("review: launch flow (no prompt on this platform; ends with code " +
           std::to_string(op->error) + ")");
  pending_.push_back(op);
  return op;
}

void RecordingReview::poll() {
  for (auto& op : pending_) op->done = true;
  pending_.clear();
}

}  // namespace engine
