#pragma once
// Jobs run ahead on threads of their own while their results are taken in
// the order the jobs were given: a series of pictures or pages is worked on
// by every core and still comes out in its order.
#include <deque>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

namespace quill {

template <typename T>
class TWorkAhead {
 public:
  // At most `width` jobs are under way or waiting to be taken at once
  // (at least one).
  explicit TWorkAhead(int width) : width_(width < 1 ? 1 : width) {}
  // Waits for every job still under way.
  ~TWorkAhead() = default;
  TWorkAhead(const TWorkAhead&) = delete;
  TWorkAhead& operator=(const TWorkAhead&) = delete;

  // Room for another job: Give may be called.
  bool HasRoom() const { return static_cast<int>(jobs_.size()) < width_; }
  bool Empty() const { return jobs_.empty(); }

  // Starts `job` on a thread of its own; when no thread can be had it runs
  // when its result is taken instead.
  void Give(std::function<T()> job) {
    try {
      jobs_.push_back(std::async(std::launch::async, job));
    } catch (const std::system_error&) {
      jobs_.push_back(std::async(std::launch::deferred, std::move(job)));
    }
  }

  // Waits for the oldest job and returns its result, or raises what it
  // raised.
  T TakeFirst() {
    std::future<T> first = std::move(jobs_.front());
    jobs_.pop_front();
    return first.get();
  }

 private:
  int width_;
  std::deque<std::future<T>> jobs_;
};

}  // namespace quill
