// The component model the device object is built on: event data, components that can be
// registered in a container, and two-level disposal.
#pragma once

#include <mutex>
#include <vector>

#include "Export.h"

namespace VexoLib {

// The empty base of every event-data class.
class VEXOLIB_API EventArgs {
 public:
  EventArgs() = default;
  EventArgs(const EventArgs&) = default;
  EventArgs& operator=(const EventArgs&) = default;
  EventArgs(EventArgs&&) = default;
  EventArgs& operator=(EventArgs&&) = default;
  virtual ~EventArgs();
};

class IContainer;

// A component can be added to a container, which disposes it with itself. Dispose(true) is an
// explicit disposal, Dispose(false) a late one; neither frees the object, which its owner does.
class VEXOLIB_API Component {
 public:
  Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  void Dispose();  // Dispose(true)
  [[nodiscard]] IContainer* Container() const { return container_; }

 protected:
  virtual void Dispose(bool disposing);

 private:
  friend class IContainer;
  IContainer* container_ = nullptr;
};

// Holds components for their owner; disposing the container disposes them, last added first.
class VEXOLIB_API IContainer {
 public:
  IContainer() = default;
  IContainer(const IContainer&) = delete;
  IContainer& operator=(const IContainer&) = delete;
  virtual ~IContainer();

  void Add(Component& component);
  void Remove(Component& component);
  void Dispose();
  [[nodiscard]] std::vector<Component*> Components() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Component*> components_;
};

// The plain container a host creates.
class VEXOLIB_API Container final : public IContainer {};

}  // namespace VexoLib
