// OnceCell: a process-wide cell that holds one Python object created on first
// use (a class object, an exception class, the module).
//
// The fast path reads the cell with the interpreter lock held. A thread that
// finds the cell empty releases the interpreter lock while it waits for the
// cell's mutex, so a thread that is creating the object (and may itself run
// Python code that drops the lock) can finish; the creating thread holds the
// lock while it calls the host.
#ifndef DRAVO_BINDING_ONCE_CELL_H_
#define DRAVO_BINDING_ONCE_CELL_H_

#include <atomic>
#include <mutex>
#include <thread>

#include "binding/py_ref.h"
#include "common/panic.h"

namespace dravo::binding {

class OnceCell {
 public:
  constexpr OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  // The stored object (borrowed), or null when not created yet.
  PyObject* peek() const { return value_.load(std::memory_order_acquire); }

  // Returns the stored object, creating it first with `create` (which returns
  // a new reference, or null to leave the cell empty) and then running
  // `after_store(object)` once it is stored. Re-entering the same cell from
  // `after_store` finds the object. Returns null when `create` did.
  template <class Create, class AfterStore>
  PyObject* get_or_init(Create&& create, AfterStore&& after_store) {
    if (PyObject* value = peek()) return value;
    if (creator_.load(std::memory_order_acquire) == std::this_thread::get_id()) {
      panic("recursive initialisation of a cached Python object");
    }
    Py_BEGIN_ALLOW_THREADS;
    mutex_.lock();
    Py_END_ALLOW_THREADS;
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    if (PyObject* value = peek()) return value;
    creator_.store(std::this_thread::get_id(), std::memory_order_release);
    struct ClearCreator {
      std::atomic<std::thread::id>& id;
      ~ClearCreator() { id.store(std::thread::id(), std::memory_order_release); }
    } clear_creator{creator_};
    PyObject* value = create();
    if (!value) return nullptr;
    value_.store(value, std::memory_order_release);
    after_store(value);
    return value;
  }

  template <class Create>
  PyObject* get_or_init(Create&& create) {
    return get_or_init(std::forward<Create>(create), [](PyObject*) {});
  }

 private:
  std::atomic<PyObject*> value_{nullptr};
  std::atomic<std::thread::id> creator_{};
  std::mutex mutex_;
};

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_ONCE_CELL_H_
