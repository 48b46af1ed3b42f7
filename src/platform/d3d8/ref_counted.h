#pragma once
// Reference counting shared by the device back ends: AddRef/Release over an atomic-free count
// (the device layer is used from one thread), deleting the object when the count reaches 0.

#include "platform/os/win_types.h"

template <typename Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    if (references_ == 0) return 0;  // an extra Release is ignored, never a double free
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  ULONG ReferenceCount() const { return references_; }

 protected:
  RefCounted() = default;
  ~RefCounted() override = default;

 private:
  ULONG references_ = 1;
};

// Replaces a held reference: AddRef on the new object first, so the same object may be passed.
template <typename T, typename U>
void AssignReference(T*& held, U* incoming) {
  if (incoming != nullptr) incoming->AddRef();
  if (held != nullptr) held->Release();
  held = incoming;
}
