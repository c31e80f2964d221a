// An event's handler list. Add and remove take the device object's lock; a raise takes a
// snapshot of the list as it is when the raise begins and calls the handlers without the lock,
// so a handler may add or remove handlers.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace VexoLib {

template <class Handler>
class HandlerList {
 public:
  using Snapshot = std::shared_ptr<const std::vector<Handler>>;

  void Add(std::mutex& lock, const Handler& handler) {
    std::lock_guard guard(lock);
    auto next = std::make_shared<std::vector<Handler>>(list_ ? *list_ : std::vector<Handler>{});
    next->push_back(handler);
    list_ = std::move(next);
  }

  // Takes out the last handler equal to `handler`; nothing when there is none.
  void Remove(std::mutex& lock, const Handler& handler) {
    std::lock_guard guard(lock);
    if (!list_) return;
    auto it = std::find(list_->rbegin(), list_->rend(), handler);
    if (it == list_->rend()) return;
    auto next = std::make_shared<std::vector<Handler>>(*list_);
    next->erase(next->begin() + (std::distance(it, list_->rend()) - 1));
    list_ = std::move(next);
  }

  [[nodiscard]] Snapshot Take(std::mutex& lock) const {
    std::lock_guard guard(lock);
    return list_;
  }

 private:
  Snapshot list_;
};

}  // namespace VexoLib
