#pragma once
// A thin layer over the CPython C API: owned references, per-object borrow
// flags, argument-conversion errors. No validation logic lives here.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <string>
#include <utility>

namespace vellox::python {

// An owned (strong) reference.
class Ref {
 public:
  Ref() = default;
  // Takes ownership of a new reference (may be null after a failed call).
  static Ref steal(PyObject* object) { return Ref(object); }
  static Ref borrow(PyObject* object) {
    Py_XINCREF(object);
    return Ref(object);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      Py_XDECREF(object_);
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const { return object_; }
  PyObject* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit Ref(PyObject* object) : object_(object) {}
  PyObject* object_ = nullptr;
};

// Shared (reader) and exclusive (writer) access to one object's data. A
// conflicting access fails at once with the borrow error instead of waiting:
// the interpreter may run other code (or other threads) in between.
class BorrowFlag {
 public:
  bool try_shared() {
    int current = state_.load(std::memory_order_relaxed);
    while (current >= 0) {
      if (state_.compare_exchange_weak(current, current + 1, std::memory_order_acquire)) return true;
    }
    return false;
  }
  void release_shared() { state_.fetch_sub(1, std::memory_order_release); }
  bool try_exclusive() {
    int expected = 0;
    return state_.compare_exchange_strong(expected, -1, std::memory_order_acquire);
  }
  void release_exclusive() { state_.store(0, std::memory_order_release); }

 private:
  std::atomic<int> state_{0};
};

class SharedBorrow {
 public:
  explicit SharedBorrow(BorrowFlag& flag) : flag_(flag), held_(flag.try_shared()) {
    if (!held_) PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
  }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  ~SharedBorrow() {
    if (held_) flag_.release_shared();
  }
  explicit operator bool() const { return held_; }

 private:
  BorrowFlag& flag_;
  bool held_;
};

class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(BorrowFlag& flag) : flag_(flag), held_(flag.try_exclusive()) {
    if (!held_) PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
  }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  ~ExclusiveBorrow() {
    if (held_) flag_.release_exclusive();
  }
  explicit operator bool() const { return held_; }

 private:
  BorrowFlag& flag_;
  bool held_;
};

// Re-raises the pending exception with the same type and the argument's name
// in front of its message: "argument 'max_input_size': ...".
void prefix_argument_error(const char* argument);

// Converts a Python integer (or an object with __index__) to an unsigned
// 64-bit value; TypeError or OverflowError naming `argument` on failure.
bool to_u64(PyObject* value, const char* argument, unsigned long long& out);

// A new str holding UTF-8 text; invalid sequences become U+FFFD.
PyObject* to_str(const std::string& text);

}  // namespace vellox::python
