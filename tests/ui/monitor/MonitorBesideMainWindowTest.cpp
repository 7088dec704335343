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
#include <QToolButton>
#include <QValueAxis>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "fFitnessMonitor.h"
#include "fVisaro.h"
#include "uGuiTestSupport.h"
#include "uImageView.h"
#include "uMonitorTestSupport.h"
#include "uNEATRandom.h"
#include "uPixelBuffer.h"

namespace {

// Runs the real main window and looks at the monitor its population created. Tests act through
// clicks on the main window and compare what the monitor shows with the population and the image
// grid.
class MonitorBesideMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TfrmVisaro>();
    // Seeded after construction and before Restart, so the restarted population is the same each
    // time, whatever the constructor drew.
    RandomGenerator.SetSeed(20240611);
    Window->Restart(true);
    // Taken from the population, which must already have created its monitor; the fixture does not
    // own it.
    Monitor = dynamic_cast<TfrmFitnessMonitor*>(Window->Population().FitnessMonitor);
    ASSERT_NE(Monitor, nullptr);
  }
  void TearDown() override { Window.reset(); }

  template <class T>
  T* Find(const char* name) {
    return FindNamed<T>(*Monitor, name);
  }
  void WaitForTheMonitor() { WaitForTheMonitorView(*Monitor); }
  // One click gives image 0 a fitness of at least 1 before the button asks for the next
  // generation. Tests that count clicks must add this one.
  void NewGeneration() {
    QTest::mouseClick(&Window->ImageView(0), Qt::LeftButton);
    QTest::mouseClick(Window->Button_NewGeneration, Qt::LeftButton);
  }
  // Neither run action may touch the population the grid shows, and each
  // says why it is off.
  void ExpectRunningState() {
    for (const char* name : {"Action_StartRun", "Action_StopRun"}) {
      auto* action = Find<QAction>(name);
      EXPECT_FALSE(action->isEnabled()) << name << ": the main window drives evolution";
      EXPECT_TRUE(action->toolTip().contains("main window drives evolution"))
          << name << ": " << action->toolTip().toStdString();
    }
  }
  void ClickImage(int index, int times) {
    for (int click = 0; click < times; ++click)
      QTest::mouseClick(&Window->ImageView(index), Qt::LeftButton);
  }
  QValueAxis* Axis(const char* chartName, Qt::Alignment alignment) {
    for (QAbstractAxis* axis : Find<QChartView>(chartName)->chart()->axes())
      if (axis->alignment() == alignment) return qobject_cast<QValueAxis*>(axis);
    ADD_FAILURE() << chartName << " has no such axis";
    return nullptr;
  }
  QLineSeries* BestFitnessSeries() {
    return qobject_cast<QLineSeries*>(
        Find<QChartView>("Chart_GenerationFitness")->chart()->series().at(0));
  }
  // A snapshot as text, so that a later comparison notices changes inside a genotype as well as a
  // changed order or number.
  std::vector<std::string> GenotypeTexts() {
    std::vector<std::string> texts;
    for (const TGenotype* genotype : *Window->Population().Genotypes)
      texts.push_back(genotype->AsText());
    return texts;
  }
  // Each view shows what its genotype in the population renders to.
  void ExpectTheGridShowsThePopulation() {
    const TGenotypeList& genotypes = *Window->Population().Genotypes;
    // Checked first, since the loop uses one index for both genotypes and views.
    ASSERT_EQ(static_cast<std::size_t>(genotypes.Count()), Window->ImageViews.size());
    for (int i = 0; i < genotypes.Count(); ++i) {
      const TPixelBuffer& shown = Window->ImageView(i).Bitmap();
      // Rendered at the view's own size, so the two buffers can be compared pixel by pixel over
      // width times height elements.
      TPixelBuffer rendered(shown.Width(), shown.Height());
      Window->RenderGenotype(*genotypes[i], rendered, 1);
      EXPECT_TRUE(
          std::equal(shown.Bits(), shown.Bits() + shown.Width() * shown.Height(), rendered.Bits()))
          << "view " << i;
    }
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
  // One counter for each generation from 0 up to and including GenerationsToRun.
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
    EXPECT_EQ(Window->Population().Generation, generation) << "the main window leaves it";
    // The host's generations are counted from the restart, as the main window
    // numbers its grids: after the first press, the first grid was rated.
    EXPECT_EQ(Find<QLabel>("Label_Generation")->text(), QString::number(step));
    EXPECT_EQ(Find<QLabel>("Label_PopulationSize")->text(),
              QString::number(Window->Population().PopulationSize));
    ASSERT_EQ(best->count(), step) << "one point per generation, none cleared";
    EXPECT_EQ(best->at(best->count() - 1).x(), step);
    EXPECT_FALSE(Find<QPlainTextEdit>("Memo_ChampCode")->toPlainText().isEmpty());
  }
  ExpectRunningState();
}

TEST_F(MonitorBesideMainWindow, AxesFollowTheClicksAndGenerationsNotTheBatchSettings) {
  // A precondition: with a target this high, an axis that followed it could not pass the upper
  // limit of 8 below.
  ASSERT_GT(Window->Population().TargetFitness, 1000);
  // Three clicks here and one more inside NewGeneration give image 0 a fitness of 4, ahead of
  // image 1 with a single click.
  ClickImage(0, 3);
  ClickImage(1, 1);
  NewGeneration();
  WaitForTheMonitor();
  for (const char* chart : {"Chart_GenerationFitness", "Chart_FitnessLine"}) {
    QValueAxis* fitness = Axis(chart, Qt::AlignLeft);
    ASSERT_NE(fitness, nullptr);
    EXPECT_GE(fitness->max(), 4) << chart << ": the best has 4 clicks";
    EXPECT_LE(fitness->max(), 8) << chart;
  }
  ASSERT_GT(BestFitnessSeries()->count(), 0);
  EXPECT_EQ(BestFitnessSeries()->at(0).y(), 4);
  // Nor do the generations run to the length of a batch.
  EXPECT_EQ(Axis("Chart_GenerationFitness", Qt::AlignBottom)->max(), 10)
      << "batch length " << Window->Population().GenerationsToRun;

  // A restart starts the scale over.
  QTest::mouseClick(Window->Button_Restart, Qt::LeftButton);
  // Only the click inside NewGeneration counts now, so the best fitness is 1. A scale left over
  // from the 4 clicks would exceed 2.
  NewGeneration();
  WaitForTheMonitor();
  EXPECT_LE(Axis("Chart_GenerationFitness", Qt::AlignLeft)->max(), 2);
}

// Pairs a tool button with the action behind it, so one test body covers both start and stop.
struct TRunButtonCase {
  const char* ToolButton;
  const char* Action;
};
// GoogleTest finds this by argument type and prints the action's name for a failing case instead
// of raw bytes.
void PrintTo(const TRunButtonCase& row, std::ostream* out) {
  *out << row.Action;
}

class RunButtonBesideMainWindow : public MonitorBesideMainWindow,
                                  public ::testing::WithParamInterface<TRunButtonCase> {};

TEST_P(RunButtonBesideMainWindow, LeavesThePopulationThatTheGridShows) {
  NewGeneration();
  WaitForTheMonitor();
  ExpectRunningState();
  const std::vector<std::string> before = GenotypeTexts();
  ASSERT_NO_FATAL_FAILURE(ExpectTheGridShowsThePopulation());

  // Every way a user has of pressing it: the tool button, the menu item's
  // action, and its shortcut through the action.
  auto* button = Find<QToolButton>(GetParam().ToolButton);
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  Find<QAction>(GetParam().Action)->trigger();
  ProcessEventsAndDeletes();

  EXPECT_FALSE(Window->Population().Running);
  EXPECT_EQ(GenotypeTexts(), before);
  ExpectTheGridShowsThePopulation();
  ExpectRunningState();

  // The session carries on as before.
  NewGeneration();
  WaitForTheMonitor();
  ExpectTheGridShowsThePopulation();
  EXPECT_EQ(Find<QLabel>("Label_Generation")->text(), "2");
}

INSTANTIATE_TEST_SUITE_P(Buttons, RunButtonBesideMainWindow,
                         ::testing::Values(TRunButtonCase{"ToolButton1", "Action_StartRun"},
                                           TRunButtonCase{"ToolButton2", "Action_StopRun"}));

// The main window's "Fitness Monitor" entry shows, raises and activates the
// monitor after the user closed it.
TEST_F(MonitorBesideMainWindow, ReshownAfterCloseShowsWhatHappenedMeanwhile) {
  NewGeneration();
  WaitForTheMonitor();
  const std::size_t reportLines = Monitor->Report().History.size();
  Find<QAction>("Action_Close")->trigger();
  EXPECT_FALSE(Monitor->isVisible());
  NewGeneration();
  NewGeneration();

  Monitor->show();
  Monitor->raise();
  Monitor->activateWindow();
  EXPECT_TRUE(Monitor->isVisible());
  EXPECT_EQ(Find<QLabel>("Label_Generation")->text(), "3") << "shown at once";
  EXPECT_EQ(BestFitnessSeries()->count(), 3);
  EXPECT_EQ(Monitor->Report().History.size(), reportLines);
  EXPECT_EQ(Monitor, Window->Population().FitnessMonitor);
  ExpectRunningState();
}

// Closed by the user, it stays closed at the next start until Ctrl+M brings
// it back; shown at the end, it opens at the next start.
TEST_F(MonitorBesideMainWindow, ClosedByTheUserItStaysClosedAtTheNextStart) {
  // The program ends as it does when its window closes, and starts again.
  const auto startAgain = [this] {
    Window->close();
    Window.reset();
    Window = std::make_unique<TfrmVisaro>();
    Monitor = dynamic_cast<TfrmFitnessMonitor*>(Window->Population().FitnessMonitor);
    return Monitor != nullptr;
  };
  Find<QAction>("Action_Close")->trigger();
  ASSERT_TRUE(startAgain());
  EXPECT_FALSE(Monitor->isVisible());
  QTest::mouseClick(Window->Button_FitnessMonitor, Qt::LeftButton);
  EXPECT_TRUE(Monitor->isVisible());
  ASSERT_TRUE(startAgain());
  EXPECT_TRUE(Monitor->isVisible());
  // The title bar's close is the user's too.
  Monitor->windowHandle()->close();
  ASSERT_FALSE(Monitor->isVisible());
  ASSERT_TRUE(startAgain());
  EXPECT_FALSE(Monitor->isVisible());
}

TEST_F(MonitorBesideMainWindow, RestartResetsTheStatisticsAndKeepsTheStartDisabled) {
  NewGeneration();
  // Puts the monitor into the state after a batch, with start enabled and the summary written, so
  // that the restart has something to undo.
  Monitor->SetRunning(false);
  EXPECT_TRUE(Find<QAction>("Action_StartRun")->isEnabled());
  EXPECT_GT(Monitor->Report().History.size(), 26u) << "the summary was appended";

  QTest::mouseClick(Window->Button_Restart, Qt::LeftButton);
  ExpectRunningState();
  // Back to the 26 header lines, so the summary is gone.
  EXPECT_EQ(Monitor->Report().History.size(), 26u);
  EXPECT_EQ(Monitor->RunsDone, 0);
  // The pointer taken in SetUp still matches, so the restart reused the window and other holders
  // of it stay valid.
  EXPECT_EQ(Monitor, Window->Population().FitnessMonitor) << "created once";
}

}  // namespace
