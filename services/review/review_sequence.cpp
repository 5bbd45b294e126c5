#include "services/review/review_sequence.h"

#include <functional>

#include "platform/core/log.h"
#include "platform/review/review_api.h"

engine::Sequence IE_Review(engine::Engine& engine, std::string subsystem) {
  engine::ReviewApi* review = engine.service<engine::ReviewApi>();
  if (!review) {
    engine::log_debug(subsystem + " no review service on this platform");
    co_return;
  }
  auto request = review->request_review_flow();
  // Named, not a temporary: g++ 12 destroys a temporary with captures twice across co_await.
  const std::function<bool()> request_done = [request] { return request->done; };
  co_await engine::until(request_done);
  if (request->error != 0) {
    engine::log_debug(subsystem + " requestFlowOperation:" + std::to_string(request->error));
    co_return;
  }
  // Holding `review` across the wait is safe: services live as long as the engine, sequences do
  // not.
  auto launch = review->launch_review_flow(request->info);
  const std::function<bool()> launch_done = [launch] { return launch->done; };
  co_await engine::until(launch_done);
  if (launch->error == 0) engine::log_debug(subsystem + " open review over !");
}
