#pragma once
// TypedEvent<Args...>: an event raised by code with typed arguments, whose listeners are added and
// removed one by one. AddListener returns an id that RemoveListener takes; a component that listens
// removes its listener when it goes, so the event never calls into a destroyed component.
//
// Raising calls the listeners in the order they were added. A listener may add or remove listeners
// while the event is raised: removed ones that have not run yet are skipped, added ones wait for the
// next raise.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kelvaron {

template <typename... Args>
class TypedEvent {
 public:
  using Listener = std::function<void(Args...)>;

  int AddListener(Listener listener) {
    const int id = _nextId++;
    _listeners.push_back({id, std::move(listener)});
    return id;
  }
  // False when no listener has that id (already removed, or never added).
  bool RemoveListener(int id) {
    auto it = std::find_if(_listeners.begin(), _listeners.end(),
                           [id](const Entry& e) { return e.id == id; });
    if (it == _listeners.end()) return false;
    _listeners.erase(it);
    return true;
  }
  void RemoveAllListeners() { _listeners.clear(); }
  std::size_t ListenerCount() const { return _listeners.size(); }
  bool HasListeners() const { return !_listeners.empty(); }

  void Invoke(Args... args) const {
    std::vector<int> ids;
    ids.reserve(_listeners.size());
    for (const Entry& e : _listeners) ids.push_back(e.id);
    for (int id : ids) {
      auto it = std::find_if(_listeners.begin(), _listeners.end(),
                             [id](const Entry& e) { return e.id == id; });
      if (it == _listeners.end()) continue;
      Listener call = it->listener;  // the entry may go while it runs
      call(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Listener listener;
  };
  std::vector<Entry> _listeners;
  int _nextId = 1;
};

}  // namespace kelvaron
