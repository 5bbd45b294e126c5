// The typed signal: a dropped connection is never called again, and emitting stays safe while
// slots disconnect themselves or others, connect new ones, or destroy the signal.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/signal.h"

namespace {

using engine::Connection;
using engine::Signal;

TEST(Signal, CallsEveryConnectedSlotUntilItsConnectionIsDropped) {
  Signal<int> changed;
  std::vector<int> seen;
  {
    Connection a = changed.connect([&](int v) { seen.push_back(v); });
    Connection b = changed.connect([&](int v) { seen.push_back(v * 10); });
    changed.emit(1);
    b.disconnect();
    changed.emit(2);
  }
  changed.emit(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
  EXPECT_EQ(changed.slot_count(), 0u);
}

TEST(Signal, MovedConnectionKeepsTheSlotAndReassignmentDropsTheOld) {
  Signal<> ping;
  int first = 0, second = 0;
  Connection kept = ping.connect([&] { ++first; });
  Connection moved = std::move(kept);
  EXPECT_FALSE(kept.connected());
  ping.emit();
  moved = ping.connect([&] { ++second; });
  ping.emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(Signal, SlotsMayDisconnectAndConnectDuringAnEmit) {
  Signal<> ping;
  std::vector<std::string> calls;
  std::optional<Connection> later;
  Connection self;
  Connection other;
  self = ping.connect([&] {
    calls.push_back("self");
    self.disconnect();   // itself
    other.disconnect();  // a slot not yet reached: must not run in this emit
    later = ping.connect([&] { calls.push_back("later"); });
  });
  other = ping.connect([&] { calls.push_back("other"); });
  ping.emit();
  ping.emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "later"}));
}

TEST(Signal, ASlotMayDestroyTheSignalAndConnectionsOutliveIt) {
  auto owner = std::make_unique<Signal<>>();
  int calls = 0;
  Connection kill = owner->connect([&] {
    ++calls;
    owner.reset();
  });
  Connection after = owner->connect([&] { ++calls; });
  owner->emit();
  EXPECT_EQ(calls, 1);
  kill.disconnect();  // the signal is gone: dropping its connections is harmless
}

}  // namespace
