#pragma once
// Finding the main window's controls by their object names.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace quill::testing_app {

// The child of `root` named `name`, of type T; a test failure when there is
// none.
template <typename T>
T* FindNamed(const QObject& root, const char* name) {
  T* found = root.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

}  // namespace quill::testing_app
