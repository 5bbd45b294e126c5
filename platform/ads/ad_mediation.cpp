#include "platform/ads/ad_mediation.h"

namespace engine {

void AdMediation::poll() {
  // Only what was queued before this poll: a handler that asks for more (a show from inside
  // a closed handler) sees its answer a frame later, as with a real network.
  size_t count = queue_.size();
  while (count-- > 0 && !queue_.empty()) {
    auto delivery = std::move(queue_.front());
    queue_.pop_front();
    delivery();
  }
}

std::string mask_app_key(const std::string& key) {
  if (key.empty()) return "(empty)";
  const size_t shown = key.size() > 4 ? 2 : 0;
  return key.substr(0, shown) + std::string(key.size() - shown, '*');
}

}  // namespace engine
