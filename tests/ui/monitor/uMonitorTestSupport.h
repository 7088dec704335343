// What the monitor's window tests share: finding its parts by name and
// waiting for its view to catch up.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>

#include "uWaitLimit.h"

// The child of Window with that object name; a missing one fails the test.
template <class T>
T* FindNamed(const QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Generations that follow each other quickly are shown together, a few times
// a second: waits until the monitor shows all it was given.
inline void WaitForTheMonitorView(const QWidget& monitor) {
  auto* refresh = monitor.findChild<QTimer*>(QStringLiteral("ViewRefreshTimer"));
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([refresh] { return !refresh->isActive(); }, WaitLimitMilliseconds));
}
