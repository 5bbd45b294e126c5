#pragma once
// A small typed signal: a lower layer announces, whoever cares connects. A connection is a
// scoped object: dropping it disconnects, so a listener that goes away can never be called.
// Emitting is safe while slots connect or disconnect (their own or others'): a slot removed
// during an emit is not called afterwards, a slot added during an emit waits for the next one.
// Copying an object that holds a signal copies no listeners.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

/// Ends one connection when dropped (or on `disconnect`). Movable, not copyable.
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      disconnect_ = std::exchange(other.disconnect_, {});
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  void disconnect() {
    if (auto once = std::exchange(disconnect_, {})) once();
  }
  bool connected() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  Signal() = default;
  // Listeners belong to the object that holds the signal, not to its value: a copy starts with
  // none, and assigning a value over an object keeps the listeners it has.
  Signal(const Signal&) {}
  Signal& operator=(const Signal&) { return *this; }
  ~Signal() { state_->alive = false; }

  /// The slot is called on every emit until the returned connection is dropped.
  [[nodiscard]] Connection connect(Slot slot) {
    auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
    state_->entries.push_back(entry);
    std::weak_ptr<State> weak_state = state_;
    std::weak_ptr<Entry> weak_entry = entry;
    return Connection([weak_state, weak_entry] {
      if (auto e = weak_entry.lock()) e->live = false;
      if (auto s = weak_state.lock(); s && s->alive && s->emitting == 0) s->sweep();
    });
  }

  /// For a handler that needs no end: a free function that lives as long as the signal itself.
  void connect_for_life(Slot slot) {
    state_->entries.push_back(std::make_shared<Entry>(Entry{std::move(slot), true}));
  }

  void emit(Args... args) {
    // Keep the state alive even if a slot destroys the signal's owner.
    std::shared_ptr<State> state = state_;
    ++state->emitting;
    const size_t count = state->entries.size();
    for (size_t i = 0; i < count && state->alive; ++i) {
      std::shared_ptr<Entry> entry = state->entries[i];
      if (entry->live) entry->slot(args...);
    }
    if (--state->emitting == 0 && state->alive) state->sweep();
  }

  /// Live connections (tests and diagnostics).
  size_t slot_count() const {
    size_t live = 0;
    for (const auto& e : state_->entries) live += e->live ? 1 : 0;
    return live;
  }

 private:
  struct Entry {
    Slot slot;
    bool live;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
    int emitting = 0;
    bool alive = true;
    void sweep() {
      std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return !e->live; });
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
