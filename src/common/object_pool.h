// A bounded pool of objects that are costly to build and change while used.
//
// Some locale objects keep working state (a calendar set to the date being
// written) and so cannot be shared the way BoundedCache shares immutable
// values, yet building one costs far more than using it. An ObjectPool lends
// such an object to one caller at a time: `borrow` takes an idle object of
// the key out of the pool (or builds one), and the Loan puts it back when it
// goes out of scope. Whoever holds a Loan is the object's only user, so no
// lock is held while it is used and a caller may borrow several objects,
// even two of one key, without waiting on itself.
//
// The pool keeps at most `capacity` idle objects in all; returning one to a
// full pool drops the object returned first. Objects of a key longer than
// kMaxKeyBytes are built for their loan alone and never kept. An object must depend on its key
// alone and be left, by every use, in a state that the next use does not
// see (each use sets what it reads), so that lending changes no result.
//
// Thread safety: every member may be called from several threads.
#ifndef DRAVO_COMMON_OBJECT_POOL_H_
#define DRAVO_COMMON_OBJECT_POOL_H_

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace dravo {

template <typename T>
class ObjectPool {
 public:
  // Exclusive use of one object until destroyed, then back to the pool.
  class Loan {
   public:
    Loan(Loan&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)),
          key_(std::move(other.key_)),
          object_(std::move(other.object_)) {}
    Loan& operator=(Loan&&) = delete;
    ~Loan() {
      if (pool_ != nullptr && object_ != nullptr) pool_->give_back(std::move(key_), std::move(object_));
    }
    T& operator*() const { return *object_; }
    T* operator->() const { return object_.get(); }

   private:
    friend class ObjectPool;
    Loan(ObjectPool* pool, std::string key, std::unique_ptr<T> object)
        : pool_(pool), key_(std::move(key)), object_(std::move(object)) {}
    ObjectPool* pool_;
    std::string key_;
    std::unique_ptr<T> object_;
  };

  static constexpr size_t kMaxKeyBytes = 256;

  explicit ObjectPool(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // An idle object of `key`, or one built by `build` (returning
  // std::expected<T, E>, whose error is passed on).
  template <typename Build>
  auto borrow(std::string_view key, Build&& build)
      -> std::expected<Loan, typename std::invoke_result_t<Build&>::error_type> {
    const bool keep = key.size() <= kMaxKeyBytes;
    if (keep) {
      if (std::unique_ptr<T> idle = take(key)) return Loan(this, std::string(key), std::move(idle));
    }
    auto built = std::invoke(build);
    if (!built) return std::unexpected(std::move(built.error()));
    return Loan(keep ? this : nullptr, keep ? std::string(key) : std::string(),
                std::make_unique<T>(std::move(*built)));
  }

  size_t idle_count() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
  }

 private:
  std::unique_ptr<T> take(std::string_view key) {
    std::lock_guard lock(mutex_);
    // Newest first: the most recently used objects are the likeliest wanted.
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
      if (it->first == key) {
        std::unique_ptr<T> out = std::move(it->second);
        idle_.erase(std::next(it).base());
        return out;
      }
    }
    return nullptr;
  }

  void give_back(std::string key, std::unique_ptr<T> object) {
    std::unique_ptr<T> dropped;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    if (idle_.size() >= capacity_) {
      dropped = std::move(idle_.front().second);
      idle_.pop_front();
    }
    idle_.emplace_back(std::move(key), std::move(object));
  }

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::string, std::unique_ptr<T>>> idle_;  // oldest returned first
};

}  // namespace dravo

#endif  // DRAVO_COMMON_OBJECT_POOL_H_
