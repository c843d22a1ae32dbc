// A COM interface pointer that releases itself: enough for the few WIC objects we make.
#pragma once

#include <unknwn.h>

#include <utility>

namespace sf::win32 {

template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() {
    if (p_) p_->Release();
  }

  Interface* operator->() const { return p_; }
  Interface* get() const { return p_; }
  // For the out-parameter of a creating call; the pointer must be empty.
  Interface** put() { return &p_; }

 private:
  Interface* p_ = nullptr;
};

}  // namespace sf::win32
