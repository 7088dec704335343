/*
 * Keeps the ownership tree of components and tells siblings about arrivals and departures.
 * Inserting detaches a component from its previous owner first, and destroying an owner notifies
 * its components, then deletes them, last one first.
 */
#include "uNEATComponent.h"

#include <algorithm>

#include "uNEATMisc.h"

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // The owned components hear that their owner goes away before they go.
  NotifyOwned(this, opRemove);
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    FComponents.pop_back();
    // Without this the child's destructor would call back into RemoveComponent of the dying owner.
    child->FOwner = nullptr;
    delete child;
  }
  // Siblings hear of this when the derived parts are already destroyed, so handlers may only
  // compare the pointer.
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
  return FComponents[static_cast<std::size_t>(index)];
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != this) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
  }
}

void TComponent::InsertComponent(TComponent* component) {
  // Reinserting under the same owner moves the component to the end of the list.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  component->FOwner = this;
  FComponents.push_back(component);
  NotifyOwned(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (std::find(FComponents.begin(), FComponents.end(), component) == FComponents.end()) return;
  if (!FDestroying) NotifyOwned(component, opRemove);
  // Erasing by value copes with a handler that has already removed the entry.
  std::erase(FComponents, component);
  component->FOwner = nullptr;
}

void TComponent::NotifyOwned(TComponent* component, TOperation operation) {
  // A copy: a handler may release components while we walk the list.
  const std::vector<TComponent*> owned = FComponents;
  for (TComponent* child : owned)
    if (child != component) child->Notification(component, operation);
}
