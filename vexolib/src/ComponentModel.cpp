/*
 * Links components and containers through plain pointers in both directions, owning neither:
 * whichever side is destroyed first clears the other's reference.
 */
#include "vexolib/ComponentModel.h"

#include <algorithm>

namespace VexoLib {

EventArgs::~EventArgs() = default;

Component::Component() = default;

Component::~Component() {
  if (container_ != nullptr) container_->Remove(*this);
}

void Component::Dispose() { Dispose(true); }

void Component::Dispose(bool /*disposing*/) {}

IContainer::~IContainer() {
  std::lock_guard lock(mutex_);
  for (Component* c : components_) c->container_ = nullptr;
}

void IContainer::Add(Component& component) {
  std::lock_guard lock(mutex_);
  if (component.container_ == this) return;
  // Must come before the store below, since Remove nulls container_; it also keeps the component
  // out of two lists at once.
  if (component.container_ != nullptr) component.container_->Remove(component);
  component.container_ = this;
  components_.push_back(&component);
}

void IContainer::Remove(Component& component) {
  std::lock_guard lock(mutex_);
  if (component.container_ != this) return;
  component.container_ = nullptr;
  std::erase(components_, &component);
}

std::vector<Component*> IContainer::Components() const {
  std::lock_guard lock(mutex_);
  return components_;
}

void IContainer::Dispose() {
  // Works on a copy, so mutex_ is not held while a component's Dispose runs; the last added goes
  // first.
  auto components = Components();
  std::for_each(components.rbegin(), components.rend(), [](Component* c) { c->Dispose(); });
}

}  // namespace VexoLib
