// The component model the population lives in: an owner destroys the
// components it owns, and the owned components hear when a component is
// going away.
#pragma once

#include <vector>

enum TOperation { opInsert, opRemove };

class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;

  // Called on every owned component when one of them, or the owner itself,
  // is inserted or is about to be removed.
  virtual void Notification(TComponent* component, TOperation operation);
  // Called once the settings have been filled in.
  virtual void Loaded() {}

  // Takes Component into this component's ownership (releasing it from its
  // previous owner).
  void InsertComponent(TComponent* component);
  // Releases Component without destroying it.
  void RemoveComponent(TComponent* component);

 private:
  void NotifyOwned(TComponent* component, TOperation operation);
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  bool FDestroying = false;
};
