// A callable that can be compared, so that an event's remove takes out the handler it was
// given: handlers made from the same function, or the same object and member function, are
// equal; a handler made from any other callable equals only its own copies.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace VexoLib {

class Component;

template <class Args>
class EventHandler {
 public:
  using Function = void (*)(Component& sender, const Args& e);

  // NOLINTNEXTLINE(google-explicit-constructor): a function is its handler
  EventHandler(Function fn) : call_(fn), key_{Kind::Function, reinterpret_cast<const void*>(fn)} {}

  template <class T>
  EventHandler(T* object, void (T::*method)(Component&, const Args&))
      : call_([object, method](Component& sender, const Args& e) { (object->*method)(sender, e); }),
        key_{Kind::Member, object} {
    static_assert(sizeof(method) <= sizeof(key_.method));
    std::memcpy(key_.method.data(), &method, sizeof(method));
  }

  // Any other callable: a lambda, a bound function.
  template <class F, class = std::enable_if_t<!std::is_convertible_v<F, Function> &&
                                              !std::is_same_v<std::decay_t<F>, EventHandler>>>
  explicit EventHandler(F&& callable)
      : call_(std::forward<F>(callable)), identity_(std::make_shared<char>()),
        key_{Kind::Callable, identity_.get()} {}

  void operator()(Component& sender, const Args& e) const { call_(sender, e); }

  friend bool operator==(const EventHandler& a, const EventHandler& b) {
    return a.key_.kind == b.key_.kind && a.key_.target == b.key_.target &&
           a.key_.method == b.key_.method;
  }

 private:
  enum class Kind { Function, Member, Callable };
  struct Key {
    Kind kind{};
    const void* target = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method{};
  };
  std::function<void(Component&, const Args&)> call_;
  std::shared_ptr<char> identity_;
  Key key_;
};

}  // namespace VexoLib
