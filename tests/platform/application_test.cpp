/*
 * Checks that an exception thrown while the event loop delivers an event reaches the application's
 * error reporter as its message, and that the loop keeps running afterwards.
 */
#include "platform/widgets/application.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>
#include <stdexcept>

namespace quill {
namespace {

class TThrowingObject : public QObject {
 public:
  // Only the User event throws; every other event goes to QObject's own handling.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Cannot create TPxPen. GdipCreatePen1 failed.");
    return QObject::event(e);
  }
};

TEST(Application, AnEscapingErrorIsReportedAndTheLoopGoesOn) {
  auto* app = static_cast<TQuillApplication*>(QCoreApplication::instance());
  QStringList reported;
  app->SetErrorReporter([&](const QString& message) { reported << message; });

  TThrowingObject object;
  QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
  bool ranAfterwards = false;
  // The zero-delay timer's callback can only run if the loop carried on past the throw. It also
  // ends the loop with code 0, which exec() then returns.
  QTimer::singleShot(0, [&] {
    ranAfterwards = true;
    QCoreApplication::exit(0);
  });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  EXPECT_EQ(reported, QStringList{"Cannot create TPxPen. GdipCreatePen1 failed."});
  EXPECT_TRUE(ranAfterwards);
  // The reporter captures this test's locals by reference, so it is cleared before they go out of
  // scope.
  app->SetErrorReporter(nullptr);
}

}  // namespace
}  // namespace quill
