#include "platform/control/cursors.h"

#include <map>
#include <mutex>

namespace quill {

namespace {
std::mutex g_mutex;
std::map<int, TCursorImage>& Registry() {
  static std::map<int, TCursorImage> registry;
  return registry;
}
}  // namespace

void RegisterCursor(int number, TCursorImage image) {
  std::lock_guard lock(g_mutex);
  Registry()[number] = std::move(image);
}

const TCursorImage* FindCursor(int number) {
  std::lock_guard lock(g_mutex);
  const auto found = Registry().find(number);
  // Entries are never removed, so the pointer stays valid.
  return found == Registry().end() ? nullptr : &found->second;
}

}  // namespace quill
