#pragma once
// An optional value kept in an allocation of its own, so that a record with
// many rarely present, large members (fills, outlines, text bodies) stays
// small when they are absent. It behaves as std::optional<T> for the uses the
// model makes of it: presence test, dereference, assignment from a value, an
// optional or nullopt, copy (deep) and equality. Its JSON form is that of the
// optional: the value, or null when absent.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "json/record.hpp"

namespace velmora::pptx::model {

template <class T>
class Boxed {
 public:
  using value_type = T;

  Boxed() = default;
  Boxed(std::nullopt_t) {}
  Boxed(const T& value) : ptr_(std::make_unique<T>(value)) {}
  Boxed(T&& value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Boxed(const std::optional<T>& value) : ptr_(value ? std::make_unique<T>(*value) : nullptr) {}
  Boxed(std::optional<T>&& value) : ptr_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
  Boxed(const Boxed& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  Boxed& operator=(std::nullopt_t) {
    ptr_.reset();
    return *this;
  }
  Boxed& operator=(const T& value) { return *this = Boxed(value); }
  Boxed& operator=(T&& value) { return *this = Boxed(std::move(value)); }
  Boxed& operator=(const std::optional<T>& value) { return *this = Boxed(value); }
  Boxed& operator=(std::optional<T>&& value) { return *this = Boxed(std::move(value)); }
  // Any other value T is built from (an alternative of a variant T, say).
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U &&>)
  Boxed& operator=(U&& value) {
    ptr_ = std::make_unique<T>(std::forward<U>(value));
    return *this;
  }
  // A copy as an optional, for code that takes one; explicit, so that passing
  // a box where an optional is taken never copies the value unseen (nor hands
  // out a pointer into such a temporary copy).
  explicit operator std::optional<T>() const { return to_optional(); }

  bool has_value() const { return ptr_ != nullptr; }
  explicit operator bool() const { return ptr_ != nullptr; }
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T& value() {
    if (!ptr_) throw std::bad_optional_access();
    return *ptr_;
  }
  const T& value() const {
    if (!ptr_) throw std::bad_optional_access();
    return *ptr_;
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    ptr_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *ptr_;
  }
  void reset() { ptr_.reset(); }
  const T* get() const { return ptr_.get(); }
  std::optional<T> to_optional() const { return ptr_ ? std::optional<T>(*ptr_) : std::nullopt; }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }
  friend bool operator==(const Boxed& a, std::nullopt_t) { return !a.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace velmora::pptx::model

// Absent members of a Boxed type follow the rules of optional members.
template <class T>
struct velmora::json::is_optional<velmora::pptx::model::Boxed<T>> : std::true_type {};

template <class T>
struct velmora::json::codec<velmora::pptx::model::Boxed<T>> {
  template <class Sink>
  static void write(Sink& s, const velmora::pptx::model::Boxed<T>& v) {
    if (v)
      codec<T>::write(s, *v);
    else
      s.null();
  }
  static bool read(Reader& r, velmora::pptx::model::Boxed<T>& out) {
    if (r.peek() == 'n') {
      out.reset();
      return r.parse_null();
    }
    return codec<T>::read(r, out.emplace());
  }
  template <class C>
    requires std::is_same_v<std::remove_const_t<C>, Content>
  static bool read(C& c, velmora::pptx::model::Boxed<T>& out, Error& err) {
    if (c.is_null()) {
      out.reset();
      return true;
    }
    return codec<T>::read(c, out.emplace(), err);
  }
};
