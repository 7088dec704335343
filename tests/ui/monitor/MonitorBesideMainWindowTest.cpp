// The fitness monitor as the program opens it: created by the main window's
// population at start-up and driven by its interactive generations.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "fFitnessMonitor.h"
#include "fVisaro.h"
#include "uImageView.h"
#include "uNEATRandom.h"

namespace {

class MonitorBesideMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TfrmVisaro>();
    RandomGenerator.SetSeed(20240611);
    Window->Restart(true);
    Monitor = dynamic_cast<TfrmFitnessMonitor*>(Window->Population().FitnessMonitor);
    ASSERT_NE(Monitor, nullptr);
  }
  void TearDown() override { Window.reset(); }

  template <class T>
  T* Find(const char* name) {
    T* child = Monitor->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  void WaitForTheMonitor() {
    auto* refresh = Monitor->findChild<QTimer*>(QStringLiteral("ViewRefreshTimer"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([refresh] { return !refresh->isActive(); }, 10000));
  }
  void NewGeneration() {
    QTest::mouseClick(&Window->ImageView(0), Qt::LeftButton);
    QTest::mouseClick(Window->Button_NewGeneration, Qt::LeftButton);
  }
  void ExpectRunningState() {
    EXPECT_FALSE(Find<QAction>("Action_StartRun")->isEnabled()) << "the main window drives it";
    EXPECT_TRUE(Find<QAction>("Action_StopRun")->isEnabled());
  }

  std::unique_ptr<TfrmVisaro> Window;
  TfrmFitnessMonitor* Monitor = nullptr;
};

TEST_F(MonitorBesideMainWindow, OpensWithTheMainWindowInTheRunningState) {
  EXPECT_TRUE(Monitor->isVisible());
  EXPECT_EQ(Monitor->windowTitle(), "Vorelle : Fitness Monitor");
  EXPECT_EQ(Monitor->MaxFitness, Window->Population().TargetFitness);
  ExpectRunningState();
  EXPECT_EQ(Monitor->Report().History.size(), 26u) << "the header only";
  EXPECT_EQ(Monitor->WinGenerationHistogram.size(),
            static_cast<std::size_t>(Window->Population().GenerationsToRun + 1));
}

TEST_F(MonitorBesideMainWindow, ShowsEveryInteractiveGeneration) {
  auto* best = qobject_cast<QLineSeries*>(
      Find<QChartView>("Chart_GenerationFitness")->chart()->series().at(0));
  ASSERT_NE(best, nullptr);
  for (int step = 1; step <= 3; ++step) {
    const int generation = Window->Population().Generation;
    NewGeneration();
    WaitForTheMonitor();
    EXPECT_EQ(Find<QLabel>("Label_Generation")->text(), QString::number(generation));
    EXPECT_EQ(Find<QLabel>("Label_PopulationSize")->text(),
              QString::number(Window->Population().PopulationSize));
    ASSERT_GT(best->count(), 0);
    EXPECT_EQ(best->at(best->count() - 1).x(), generation);
    EXPECT_FALSE(Find<QPlainTextEdit>("Memo_ChampCode")->toPlainText().isEmpty());
  }
  ExpectRunningState();
}

TEST_F(MonitorBesideMainWindow, RestartResetsTheStatisticsAndKeepsTheStartDisabled) {
  NewGeneration();
  Monitor->SetRunning(false);
  EXPECT_TRUE(Find<QAction>("Action_StartRun")->isEnabled());
  EXPECT_GT(Monitor->Report().History.size(), 26u) << "the summary was appended";

  QTest::mouseClick(Window->Button_Restart, Qt::LeftButton);
  ExpectRunningState();
  EXPECT_EQ(Monitor->Report().History.size(), 26u);
  EXPECT_EQ(Monitor->RunsDone, 0);
  EXPECT_EQ(Monitor, Window->Population().FitnessMonitor) << "created once";
}

}  // namespace
