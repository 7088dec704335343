// The fitness monitor window, created by a population through the platform
// as the program does, driven by the population's calls and by its actions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "fFitnessMonitor.h"
#include "uGenotypeText.h"
#include "uGuard.h"
#include "uGuiTestSupport.h"
#include "uMonitorTestSupport.h"
#include "uNEATPlatform.h"
#include "uNEATStrFunctions.h"
#include "uQtGenotypeCanvas.h"
#include "uScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Size 5 (3 nodes, 2 links), no hidden node.
constexpr const char* PlainGenotype = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 -0.5
)";

// Size 9 (5 nodes, 4 links), one hidden node.
constexpr const char* GrownGenotype = R"(
  I 0
  I 1
  O 2
  H 3
  H 4 Sigmoid 60
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 3 -1.5
  C 2 : 3 -> 4 2.5
  C 3 : 4 -> 2 1
)";

// Connects the population to the real window: it creates the monitor, shows it and keeps events
// flowing. The reference cast throws std::bad_cast if the monitor is not a widget.
class TWindowPlatform : public TNEATPlatform {
 public:
  // A batch started by a click runs inside that click's handler, so timers and the stop button get
  // their turn only when events are processed during the run. The batch test below depends on
  // this.
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  TfrmFitnessMonitorBase* CreateFitnessMonitor(TNEATPopulation& population) override {
    return new TfrmFitnessMonitor(&population);
  }
  void ShowFitnessMonitor(TfrmFitnessMonitorBase& monitor) override {
    dynamic_cast<QWidget&>(monitor).show();
  }
};

// A box without that button is closed all the same, or the test would hang.
void ClickButton(QMessageBox* box, QMessageBox::StandardButton which) {
  // A fatal assertion ends just this helper, not the test that called it.
  ASSERT_NE(box, nullptr);
  QAbstractButton* button = box->button(which);
  if (!button) {
    ADD_FAILURE() << "no such button in the box saying " << box->text().toStdString();
    box->done(QMessageBox::Cancel);
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

// Binary mode keeps the carriage returns that the report tests compare. A file that cannot be
// opened reads as an empty string, so a search for text in it fails and nothing is thrown.
std::string FileContents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Holds a population of four and the monitor created for it. Tests play the population's part
// through Evaluate and Run, or let it run a real batch, and then read widgets by object name.
// Labels and charts may lag behind the calls, so they are usually read after WaitForTheView.
class FitnessMonitorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    // The platform has to be installed before CreateFitnessMonitor, which obtains its window
    // through it.
    InstallNEATPlatform(&Platform);
    Population.PopulationSize = 4;
    Population.TargetFitness = 3.9;
    Population.GenerationsToRun = 10;
    // The first genotype has size 9 and the other three size 5. The expected average sizes below
    // follow from this. release() hands the genotypes over to the population's list.
    for (int i = 0; i < Population.PopulationSize; ++i)
      Population.Genotypes->Add(
          GenotypeFromText(Population, i == 0 ? GrownGenotype : PlainGenotype).release());
    Population.CreateFitnessMonitor();
    Window = dynamic_cast<TfrmFitnessMonitor*>(Population.FitnessMonitor);
    ASSERT_NE(Window, nullptr);
    // Starts the statistics afresh, so run counts and report lines begin at zero in each test.
    Window->ResetStatistics();
    // An error box nobody answers would hang the test.
    ErrorWatch.callOnTimeout([this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Modal dialogs run their own event loop, so this timer also fires while one is open. It
      // touches nothing but the error box, recognised by its object name; file dialogs and
      // questions are left to the test that opened them. A test that provokes an error sets
      // ExpectErrorBox first.
      if (ExpectErrorBox || !box || box->objectName() != "ErrorMessageBox") return;
      ADD_FAILURE() << "unexpected error: " << box->text().toStdString();
      box->done(QMessageBox::Ok);
    });
    ErrorWatch.start(250);
  }

  // Runs before the members are destroyed, so the global platform pointer does not outlive the
  // Platform object it refers to.
  void TearDown() override { InstallNEATPlatform(nullptr); }

  template <class T>
  T* Find(const char* name) {
    return FindNamed<T>(*Window, name);
  }
  QString Text(const char* labelName) { return Find<QLabel>(labelName)->text(); }
  // Generations that follow each other quickly are shown together, a few
  // times a second: waits until the window shows all it was given.
  void WaitForTheView() { WaitForTheMonitorView(*Window); }
  // Finds an axis by its side, because one chart can have a left and a right vertical axis. The
  // first match counts. Without a match the test is marked as failed and null is returned.
  QValueAxis* Axis(const char* chartName, Qt::Alignment alignment) {
    for (QAbstractAxis* axis : Find<QChartView>(chartName)->chart()->axes())
      if (axis->alignment() == alignment) return qobject_cast<QValueAxis*>(axis);
    ADD_FAILURE() << chartName << " has no such axis";
    return nullptr;
  }
  QList<QAbstractSeries*> Series(const char* chartName) {
    return Find<QChartView>(chartName)->chart()->series();
  }
  // The index is the order in which the series were added to the chart. The result is null for a
  // series that is not a line.
  QLineSeries* LineSeries(const char* chartName, int index) {
    return qobject_cast<QLineSeries*>(Series(chartName).at(index));
  }
  // Splitting keeps empty lines, so positions in the list are line numbers counted from 0. An
  // empty memo gives a list with one empty string.
  QStringList HistoryLines() {
    return Find<QPlainTextEdit>("Memo_History")->toPlainText().split(QLatin1Char('\n'));
  }

  // What the population settles before it calls GenerationEvaluated: the
  // best genotype (the first) has BestFitness, the others 1.
  void Evaluate(int generation, double bestFitness, double previousBestFitness) {
    Population.Generation = generation;
    Population.PreviousBestFitness = previousBestFitness;
    Population.TotalFitness = 0;
    for (TGenotype* genotype : *Population.Genotypes) {
      genotype->Fitness = genotype == (*Population.Genotypes)[0] ? bestFitness : 1.0;
      Population.TotalFitness += genotype->Fitness;
    }
    Population.BestIndividual = (*Population.Genotypes)[0];
    Window->GenerationEvaluated();
  }

  // One run of generations 0 .. LastGeneration; the last one reaches the
  // target when Won.
  void Run(int lastGeneration, bool won) {
    for (int generation = 0; generation <= lastGeneration; ++generation)
      Evaluate(generation, won && generation == lastGeneration ? 3.9 : 2.0 + generation * 0.01,
               generation == 0 ? -1.0 : 2.0 + (generation - 1) * 0.01);
  }

  // Members are destroyed in reverse order, so the platform declared first outlives the population
  // that used it.
  TWindowPlatform Platform;
  TNEATPopulation Population{nullptr};
  TfrmFitnessMonitor* Window = nullptr;
  QTimer ErrorWatch;
  bool ExpectErrorBox = false;
};

TEST_F(FitnessMonitorWindowTest, WindowAsCreated) {
  EXPECT_EQ(Window->windowTitle(), "Vorelle : Fitness Monitor");
  EXPECT_EQ(Window->frameGeometry().size(), QSize(603, 609)) << "outer size, frame included";
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->MaxFitness, 3.9);

  auto* pages = Find<QTabWidget>("PageControl1");
  // The order matters beyond this test, because others select pages by index: 1 is the fitness
  // spread, 2 the report and 4 the champion's drawing.
  QStringList captions;
  for (int i = 0; i < pages->count(); ++i) captions << pages->tabText(i);
  EXPECT_EQ(captions, (QStringList{"Cumulative successrate", "Fitness spread", "Report",
                                   "Histogram", "ChampView", "ChampCode"}));
  EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet1");
  EXPECT_EQ(Find<QSplitter>("Splitter1")->handleWidth(), 7);

  // The tool buttons take their state from the menu's actions, so checking whether an action is
  // enabled covers both the menu item and the button.
  EXPECT_EQ(Find<QToolButton>("ToolButton1")->defaultAction(), Find<QAction>("Action_StartRun"));
  EXPECT_EQ(Find<QToolButton>("ToolButton2")->defaultAction(), Find<QAction>("Action_StopRun"));
  EXPECT_EQ(Find<QAction>("Action_StartRun")->text(), "&Start run");
  EXPECT_EQ(Find<QAction>("Action_StopRun")->text(), "Sto&p run");
  EXPECT_TRUE(Find<QAction>("Action_StartRun")->isEnabled());
  EXPECT_FALSE(Find<QAction>("Action_StopRun")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("Button4")->text(), "Create &histogram");

  QStringList menus;
  for (QAction* menu : Window->menuBar()->actions()) {
    QStringList items;
    // Separators have no text and are written as a dash, so that their place in the menu is
    // checked too.
    for (QAction* item : menu->menu()->actions())
      items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    menus << menu->text() + ": " + items.join(", ");
  }
  EXPECT_EQ(menus, (QStringList{"&File: Save Report &As..., -, &Close",
                                "&Evolution: &Start run, Sto&p run", "&Help: About Pellmar"}));

  for (const char* name :
       {"CheckBox_ShowNodeNumbers", "CheckBox_ShowConnectNumbers", "CheckBox_ShowValues"})
    EXPECT_FALSE(Find<QCheckBox>(name)->isChecked()) << name;
  EXPECT_TRUE(Find<QPlainTextEdit>("Memo_History")->isReadOnly());
  EXPECT_EQ(Find<QPlainTextEdit>("Memo_Histogram")->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(Find<QWidget>("Image_WinnerView")->size(), QSize(401, 321));
  // No run has finished yet, and the percentage must still show a number with its two decimals.
  EXPECT_EQ(Text("Label_HitPercentage"), "0.00%");
  EXPECT_EQ(Text("Label_Runs"), "0");
}

// Index is the position of the series within its chart, and VerticalAxis the side whose scale it
// is read against.
struct TSeriesCase {
  const char* Chart;
  int Index;
  const char* Title;
  QColor Color;
  int Width;
  Qt::Alignment VerticalAxis;
};

class FitnessMonitorSeriesTest : public FitnessMonitorWindowTest,
                                 public ::testing::WithParamInterface<TSeriesCase> {};

TEST_P(FitnessMonitorSeriesTest, SeriesAsDesigned) {
  const TSeriesCase& expected = GetParam();
  QLineSeries* series = LineSeries(expected.Chart, expected.Index);
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->name(), expected.Title);
  EXPECT_EQ(series->pen().color(), expected.Color);
  EXPECT_EQ(series->pen().width(), expected.Width);
  // A series must be attached to the bottom axis and to its own vertical axis. Being in the right
  // chart is not enough, because a size attached to the fitness axis would be drawn against the
  // wrong scale.
  QList<Qt::Alignment> axes;
  for (QAbstractAxis* axis : series->attachedAxes()) axes << axis->alignment();
  EXPECT_TRUE(axes.contains(Qt::AlignBottom));
  EXPECT_TRUE(axes.contains(expected.VerticalAxis));
}

// In the generation chart the fitness lines are dark blue on the left axis and the size lines red
// on the right. The values of the best are drawn with width 2 and the averages with width 1.
const TSeriesCase SeriesCases[] = {
    {"Chart_GenerationFitness", 0, "Best fitness", QColor(0, 0, 128), 2, Qt::AlignLeft},
    {"Chart_GenerationFitness", 1, "Av. Fitness", QColor(0, 0, 128), 1, Qt::AlignLeft},
    {"Chart_GenerationFitness", 2, "Size of best", QColor(255, 0, 0), 2, Qt::AlignRight},
    {"Chart_GenerationFitness", 3, "Av. size", QColor(255, 0, 0), 1, Qt::AlignRight},
    {"Chart_CumSuccess", 0, "Cumulative successrate", QColor(0, 128, 64), 2, Qt::AlignLeft},
    {"Chart_FitnessLine", 0, "", QColor(255, 0, 0), 2, Qt::AlignLeft},
};

INSTANTIATE_TEST_SUITE_P(Charts, FitnessMonitorSeriesTest, ::testing::ValuesIn(SeriesCases));

TEST_F(FitnessMonitorWindowTest, ChartAxesAndLegends) {
  const auto axis = [this](const char* chart, Qt::Alignment alignment) {
    return Axis(chart, alignment);
  };
  EXPECT_EQ(axis("Chart_GenerationFitness", Qt::AlignLeft)->max(), 3.9) << "target fitness";
  EXPECT_EQ(axis("Chart_FitnessLine", Qt::AlignLeft)->max(), 3.9) << "target fitness";
  // The chart shows percentages, so the axis leaves 5 units of room below 0 and above 100.
  EXPECT_EQ(axis("Chart_CumSuccess", Qt::AlignLeft)->min(), -5);
  EXPECT_EQ(axis("Chart_CumSuccess", Qt::AlignLeft)->max(), 105);
  EXPECT_TRUE(Find<QChartView>("Chart_GenerationFitness")->chart()->legend()->isVisible());
  EXPECT_FALSE(Find<QChartView>("Chart_CumSuccess")->chart()->legend()->isVisible());
  EXPECT_FALSE(Find<QChartView>("Chart_FitnessLine")->chart()->legend()->isVisible());

  // A new target must rescale both fitness charts and MaxFitness together, at once and without a
  // generation in between.
  Window->SetTargetFitness(16);
  EXPECT_EQ(axis("Chart_GenerationFitness", Qt::AlignLeft)->max(), 16);
  EXPECT_EQ(axis("Chart_FitnessLine", Qt::AlignLeft)->max(), 16);
  EXPECT_EQ(Window->MaxFitness, 16);

  // The bottom axes are checked after a first generation 0, and no wait comes before it, so the
  // call itself must have set them.
  Evaluate(0, 2, -1);
  EXPECT_EQ(axis("Chart_GenerationFitness", Qt::AlignBottom)->max(), 10) << "GenerationsToRun";
  EXPECT_EQ(axis("Chart_CumSuccess", Qt::AlignBottom)->max(), 10) << "GenerationsToRun";
}

TEST_F(FitnessMonitorWindowTest, GenerationShowsLabelsAndChartPoints) {
  auto* species = new TSpecies(&Population);
  Population.SpeciesList.Add(species);
  // Two species are listed while LiveSpeciesCount says 1, which the label shows as "1 (2)".
  Population.SpeciesList.Add(new TSpecies(&Population));
  Population.LiveSpeciesCount = 1;
  // 2.25 is exact in binary and lies halfway between 2.2 and 2.3. The label is expected to show
  // the even digit, 2.2.
  Population.MinSpeciesRelatedness = 2.25;
  Run(2, false);
  WaitForTheView();

  EXPECT_EQ(Text("Label_Generation"), "2");
  EXPECT_EQ(Text("Label_SpeciesCount"), "1 (2)");
  EXPECT_EQ(Text("Label_MinRelatedness"), "2.2");
  EXPECT_EQ(Text("Label_PopulationSize"), "4");
  QLineSeries* best = LineSeries("Chart_GenerationFitness", 0);
  QLineSeries* averageSize = LineSeries("Chart_GenerationFitness", 3);
  ASSERT_EQ(best->count(), 3);
  EXPECT_EQ(best->at(2), QPointF(2, 2.02));
  // The best has 2.02 and the other three have 1 each, so the average is 5.02 / 4 = 1.255. The
  // average size below is (9 + 15) / 4 = 6.
  EXPECT_EQ(LineSeries("Chart_GenerationFitness", 1)->at(2), QPointF(2, (2.02 + 3) / 4));
  EXPECT_EQ(LineSeries("Chart_GenerationFitness", 2)->at(2), QPointF(2, 9));
  EXPECT_EQ(averageSize->at(0), QPointF(0, (9 + 3 * 5) / 4.0));

  Evaluate(0, 2, -1);
  WaitForTheView();
  EXPECT_EQ(best->count(), 1) << "a new run starts a new chart";
}

// A finished run enters the labels when generation 0 of the next one arrives. After three runs the
// label therefore still says 2, and one more Evaluate(0, ...) brings it to 3.
TEST_F(FitnessMonitorWindowTest, RunStatisticsShowAtTheNextRunsStart) {
  Run(Population.GenerationsToRun, false);
  Run(4, true);
  Run(Population.GenerationsToRun, false);
  WaitForTheView();
  EXPECT_EQ(Text("Label_Runs"), "2") << "runs finished before the last one started";
  Evaluate(0, 2, -1);
  WaitForTheView();

  EXPECT_EQ(Text("Label_Runs"), "3");
  EXPECT_EQ(Text("Label_Hits"), "1");
  EXPECT_EQ(Text("Label_HitPercentage"), "33.33%");
  EXPECT_EQ(Text("Label_AvgWinGeneration"), "4.00");
  // The one won run reached the target in generation 4 with a population of 4, which gives 4 x 4 =
  // 16 evaluations.
  EXPECT_EQ(Text("Label_AverageEvalsPerWin"), "16.00");
  QLineSeries* cumulative = LineSeries("Chart_CumSuccess", 0);
  // One point for each of the generations 0 to 10. The rate is 0 up to generation 3 and one run in
  // three from generation 4 on, where the single win came.
  ASSERT_EQ(cumulative->count(), 11);
  EXPECT_EQ(cumulative->at(3).y(), 0);
  EXPECT_NEAR(cumulative->at(4).y(), 100.0 / 3, 1e-9);

  const QStringList lines = HistoryLines();
  // The run rows follow 26 lines of heading. The second column is the winning generation for a won
  // run, but the number of evaluated generations, 11, for a failed one. The third column counts
  // the runs from 0, and the fourth is the best genotype's size, 9.
  EXPECT_EQ(lines.mid(26), (QStringList{"Failed\t11\t0\t9\t0\t2", "Won\t4\t1\t9\t0\t2",
                                        "Failed\t11\t2\t9\t0\t2"}));
}

TEST_F(FitnessMonitorWindowTest, ChampionShownWhenTheBestFitnessChanges) {
  // Pictures are compared pixel by pixel below, so the random numbers start from a fixed seed.
  TSeededRandom seed(4711);
  auto* champCode = Find<QPlainTextEdit>("Memo_ChampCode");
  auto* view = dynamic_cast<TGenotypeDrawingView*>(Find<QWidget>("Image_WinnerView"));
  ASSERT_NE(view, nullptr);
  Evaluate(0, 2, -1);
  WaitForTheView();
  // AsText ends its lines with carriage return and line feed, while the memo's plain text has line
  // feeds alone.
  const QString expectedCode =
      QString::fromStdString(ReplaceAll("\r\n", "\n", (*Population.Genotypes)[0]->AsText()));
  EXPECT_EQ(champCode->toPlainText(), expectedCode);
  const QImage firstDrawing = view->Picture();

  // With the values switched on a new drawing would look different. The unchanged picture after
  // the next generation therefore proves that nothing was redrawn, and the changed one after
  // fitness 2.5 that it was.
  QTest::mouseClick(Find<QCheckBox>("CheckBox_ShowValues"), Qt::LeftButton);
  ASSERT_TRUE(Find<QCheckBox>("CheckBox_ShowValues")->isChecked());
  Evaluate(1, 2, 2);
  EXPECT_EQ(view->Picture(), firstDrawing) << "same best fitness: not drawn again";

  Evaluate(2, 2.5, 2);
  EXPECT_NE(view->Picture(), firstDrawing);
  // The page shown before the next refresh paints the new drawing, not a blank.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(4);
  // Grabs the view's area from the window itself, so the test sees what is painted and not just
  // the stored picture. The conversion gives both images the same format, since QImage also
  // compares formats.
  const QRect onWindow(view->mapTo(Window, QPoint(0, 0)), view->size());
  EXPECT_EQ(Window->grab(onWindow).toImage().convertToFormat(QImage::Format_RGB32),
            view->Picture());
}

TEST_F(FitnessMonitorWindowTest, FitnessSpreadOnlyWhileItsPageIsShown) {
  auto* species = new TSpecies(&Population);
  // The lowest byte is red and the highest of the three is blue, so 0x804020 has to appear as red
  // 0x20, green 0x40 and blue 0x80.
  species->Color = 0x804020;
  Population.SpeciesList.Add(species);
  (*Population.Genotypes)[1]->SpeciesHint = species;
  QLineSeries* spread = LineSeries("Chart_FitnessLine", 0);

  Evaluate(0, 2, -1);
  // The first page is showing, so the spread chart gets no points at all.
  EXPECT_EQ(spread->count(), 0);

  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  Evaluate(1, 3, 2);
  WaitForTheView();
  ASSERT_EQ(spread->count(), 4);
  // The x value is the genotype's position in the population. The best, at 0, has fitness 3 and
  // the last, at 3, has 1.
  EXPECT_EQ(spread->at(0), QPointF(0, 3));
  EXPECT_EQ(spread->at(3), QPointF(3, 1));
  const auto colors = spread->pointsConfiguration();
  // Genotype 1 alone has a species hint, so it is the single point with a colour of its own.
  EXPECT_EQ(colors.keys(), QList<int>{1});
  EXPECT_EQ(colors[1][QXYSeries::PointConfiguration::Color].value<QColor>(),
            QColor(0x20, 0x40, 0x80));

  // Two generations in quick succession: the later one is what stays shown.
  Evaluate(2, 3.25, 3);
  Evaluate(3, 3.5, 3.25);
  WaitForTheView();
  EXPECT_EQ(spread->at(0), QPointF(0, 3.5));

  Find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  Evaluate(4, 3.75, 3.5);
  WaitForTheView();
  EXPECT_EQ(spread->at(0), QPointF(0, 3.5)) << "other page: the chart stays as it was";

  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  // The spread page is selected again, so it is the hidden window alone that must keep the chart
  // from following.
  Window->hide();
  Evaluate(5, 3.8, 3.75);
  WaitForTheView();
  EXPECT_EQ(spread->at(0), QPointF(0, 3.5)) << "hidden window: the chart stays as it was";
}

TEST_F(FitnessMonitorWindowTest, HistogramDuringAndAfterARun) {
  // A failed run and a run won in generation 3 give an end success rate of 50 percent. The running
  // state is set by hand on the window and the population, since no real batch is under way.
  Run(Population.GenerationsToRun, false);
  Run(3, true);
  Window->SetRunning(true);
  Population.Running = true;
  Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);

  // While a batch is running the button writes the success rate and the histogram, but not yet the
  // closing line with the total.
  EXPECT_FALSE(HistoryLines().contains("Total runs : 2"));
  EXPECT_EQ(HistoryLines()[22], "End success rate: 50.00%");
  const QStringList histogram =
      Find<QPlainTextEdit>("Memo_Histogram")->toPlainText().split(QLatin1Char('\n'));
  // One heading and the generations 0 to 10 make 12 lines, so generation 3 is at index 4. Its
  // columns show 50 percent succeeded up to then and 50 percent won in that very generation.
  ASSERT_EQ(histogram.size(), 12);
  EXPECT_EQ(histogram[0], "Generation\tSuccessrate\tHits");
  EXPECT_EQ(histogram[4], "3\t50.00\t50.00");

  // The batch ends: StopRun says so at once and StartRun again on its way out.
  Population.Running = false;
  Window->SetRunning(false);
  Window->SetRunning(false);
  EXPECT_TRUE(Find<QAction>("Action_StartRun")->isEnabled());
  EXPECT_FALSE(Find<QAction>("Action_StopRun")->isEnabled());
  const QStringList lines = HistoryLines();
  // The second SetRunning(false) must not write the closing summary again.
  EXPECT_EQ(lines.count("Total runs : 2"), 1);
  // 26 lines of heading and two run rows make 28. Then come 5 lines of summary and the 12 lines of
  // the histogram. The last row, generation 10, keeps the cumulative 50 percent but has no hits of
  // its own.
  EXPECT_EQ(lines.size(), 28 + 5 + 12);
  EXPECT_EQ(lines.back(), "10\t50.00\t0.00");
}

TEST_F(FitnessMonitorWindowTest, StartAndStopABatch) {
  Population.GenerationsToRun = 2;
  // A constant fitness of 1 stays below the target 3.9, so every run fails after the generations 0
  // to 2 and is reported with 3 evaluated generations.
  Population.OnCalculateFitness = [](TNEATPopulation&, TGenotype&) { return 1.0; };
  // Stops the batch once it has finished a few runs, or after the wait limit,
  // so that a batch that finishes none fails instead of hanging.
  QTimer stopper;
  const QDeadlineTimer givingUp(WaitLimitMilliseconds);
  stopper.callOnTimeout([&] {
    if (Window->RunsDone < 3 && !givingUp.hasExpired()) return;
    // The timer stops before the click, so the handler is not entered again while the batch winds
    // down.
    stopper.stop();
    EXPECT_TRUE(Population.Running);
    EXPECT_TRUE(Find<QAction>("Action_StopRun")->isEnabled()) << "running";
    EXPECT_FALSE(Find<QAction>("Action_StartRun")->isEnabled()) << "running";
    QTest::mouseClick(Find<QToolButton>("ToolButton2"), Qt::LeftButton);
  });
  stopper.start(5);
  // This click returns when the batch has ended. The timer above fires inside it, so the stopper
  // has to be started beforehand.
  QTest::mouseClick(Find<QToolButton>("ToolButton1"), Qt::LeftButton);

  EXPECT_FALSE(Population.Running);
  EXPECT_TRUE(Find<QAction>("Action_StartRun")->isEnabled());
  EXPECT_FALSE(Find<QAction>("Action_StopRun")->isEnabled());
  EXPECT_GE(Window->RunsDone, 3);
  const QStringList lines = HistoryLines();
  EXPECT_EQ(lines.count(QStringLiteral("Total runs : %1").arg(Window->RunsDone)), 1);
  // One row for each finished run: the run that was interrupted must not leave a row, or the two
  // numbers would differ.
  EXPECT_EQ(lines.filter(QRegularExpression("^Failed\t3\t")).size(), Window->RunsDone);
  EXPECT_EQ(Window->Report().History.size(), static_cast<std::size_t>(lines.size()));
}

TEST_F(FitnessMonitorWindowTest, SaveReportWritesTheReportWithCarriageReturns) {
  const QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const fs::path folder = temporary.path().toStdString();
  Run(2, true);
  // The save dialog blocks trigger() below, so its answer has to be arranged first. The handler
  // runs while the dialog is open.
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.defaultSuffix(), "txt");
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Text file (*.txt)"});
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->text(), "*.txt");
    dialog.setDirectory(temporary.path());
    // Typed without an extension; the dialog's default suffix turns it into report.txt.
    TypeFileName(dialog, "report");
  });
  Find<QAction>("Action_SaveReport")->trigger();

  std::string expected;
  // The last line ends with carriage return and line feed too, and the file is compared byte for
  // byte.
  for (const std::string& line : Window->Report().History) expected += line + "\r\n";
  EXPECT_EQ(FileContents(folder / "report.txt"), expected);
  EXPECT_NE(expected.find("Won\t2\t0\t9\t0\t2\r\n"), std::string::npos);

  // Saving again over the file asks first.
  Run(Population.GenerationsToRun, false);
  // The question appears while the file name is being entered, so its answer is set up inside the
  // dialog's handler. If nobody asks, the timer would go on polling and could press a button in a
  // later box, hence the delete. The guarded pointer is null if the timer is already gone, and
  // deleting null does nothing.
  QPointer<QTimer> question;
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    question = AnswerModal<QMessageBox>([](QMessageBox& box) { ClickButton(&box, QMessageBox::Yes); });
    dialog.setDirectory(temporary.path());
    TypeFileName(dialog, "report.txt");
  });
  Find<QAction>("Action_SaveReport")->trigger();
  delete question.data();
  // The second run, numbered 1, is in the file, so the confirmed save did replace the first
  // report.
  EXPECT_NE(FileContents(folder / "report.txt").find("Failed\t11\t1\t"), std::string::npos);
}

// Started from a folder that holds a folder "report" (the source tree
// does), "report" is still the report's name.
TEST_F(FitnessMonitorWindowTest, SaveReportBesideAFolderNamedReportWritesReportTxt) {
  const TScratchFolder current;
  // The folder must really be the current one, because a relative name such as "report" could be
  // resolved against it.
  ASSERT_TRUE(current.IsCurrent());
  ASSERT_TRUE(QDir(current.Path()).mkdir("report"));
  Run(2, true);
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(current.Path());
    // The name matches the existing folder. The dialog must neither enter the folder nor save into
    // it, but add the suffix.
    TypeFileName(dialog, "report");
  });
  Find<QAction>("Action_SaveReport")->trigger();
  EXPECT_NE(FileContents(current.FilePath("report.txt").toStdString()).find("Won\t2\t0\t"),
            std::string::npos);
  EXPECT_TRUE(QDir(current.FilePath("report")).isEmpty()) << "nothing went into the folder";
}

// Enter on the name the dialog opens with, "*.txt", or on another pattern
// filters the listing; the dialog stays open until a name is typed.
TEST_F(FitnessMonitorWindowTest, SaveReportOnAPatternWritesNothingUntilANameIsTyped) {
  const QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QDir folder(temporary.path());
  Run(2, true);
  // Collects each text after which the dialog was still open. The first entry comes from pressing
  // Enter on the initial name and the other three from typed patterns, which is why "*.txt" is
  // expected twice.
  QStringList stayedOpenOn;
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(folder.path());
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    QTest::keyClick(nameField, Qt::Key_Return);
    if (dialog.isVisible()) stayedOpenOn << nameField->text();
    for (const char* pattern : {"*.txt", "*.jpg", "report?.txt"}) {
      TypeFileName(dialog, pattern);
      if (dialog.isVisible()) stayedOpenOn << pattern;
    }
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
    // Typing a real name ends the dialog. It is skipped if a pattern has already closed it, and
    // the comparison of the list then reports which one.
    if (dialog.isVisible()) TypeFileName(dialog, "typed");
  });
  Find<QAction>("Action_SaveReport")->trigger();

  EXPECT_EQ(stayedOpenOn, (QStringList{"*.txt", "*.txt", "*.jpg", "report?.txt"}));
  EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"typed.txt"});
}

TEST_F(FitnessMonitorWindowTest, FailedSaveIsReportedAndTheReportKept) {
  Run(2, true);
  const QString before = Find<QPlainTextEdit>("Memo_History")->toPlainText();
  // Set before the dialog opens, or the fixture's timer could close the error box and count it as
  // a failure.
  ExpectErrorBox = true;
  QString shownError;
  QPointer<QTimer> errorAnswer;
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    // Set up before the name is typed, because entering the name is what leads to the failing save
    // and its box. The text is read before the click closes the box.
    errorAnswer = AnswerModal<QMessageBox>([&](QMessageBox& error) {
      shownError = error.text();
      ClickButton(&error, QMessageBox::Ok);
    });
    // Nobody, not even root, can create files in /sys.
    dialog.setDirectory(QStringLiteral("/sys"));
    TypeFileName(dialog, QStringLiteral("visaro-report.txt"));
  });
  Find<QAction>("Action_SaveReport")->trigger();
  delete errorAnswer.data();

  EXPECT_TRUE(shownError.contains("/sys/visaro-report.txt")) << shownError.toStdString();
  // A failed save must leave the report in the window as it was, so that it can be saved
  // elsewhere.
  EXPECT_EQ(Find<QPlainTextEdit>("Memo_History")->toPlainText(), before);
}

// The hit percentage starts as it goes on: in the window's decimal separator,
// like the relatedness beside it and the charts' axes.
TEST_F(FitnessMonitorWindowTest, HitPercentageUsesTheDecimalSeparatorOfTheOtherNumbers) {
  // Each round sets the separator first and then creates a population and a window of its own,
  // since the very first percentage shown is already under test. The fixture's window was made
  // with the point and is not used here.
  for (const char separator : {',', '.'}) {
    SetDecimalSeparator(separator);
    TNEATPopulation population{nullptr};
    population.Genotypes->Add(GenotypeFromText(population, PlainGenotype).release());
    population.CreateFitnessMonitor();
    auto* monitor = dynamic_cast<TfrmFitnessMonitor*>(population.FitnessMonitor);
    ASSERT_NE(monitor, nullptr);
    monitor->ResetStatistics();
    const QString expected = separator == ',' ? "0,00%" : "0.00%";
    EXPECT_EQ(monitor->findChild<QLabel*>("Label_HitPercentage")->text(), expected);
    population.MinSpeciesRelatedness = 1.5;
    population.BestIndividual = (*population.Genotypes)[0];
    monitor->GenerationEvaluated();
    // The label is read without waiting, so ending the run has to bring the view up to date at
    // once.
    monitor->SetRunning(false);
    EXPECT_TRUE(monitor->findChild<QLabel*>("Label_MinRelatedness")
                    ->text()
                    .contains(QLatin1Char(separator)));
    for (const char* chartName :
         {"Chart_CumSuccess", "Chart_FitnessLine", "Chart_GenerationFitness"}) {
      QChart* chart = monitor->findChild<QChartView*>(chartName)->chart();
      EXPECT_TRUE(chart->localizeNumbers()) << chartName;
      // 'g' formatting shows the decimal separator of the chart's locale. The next check makes
      // sure that 10000 gets no grouping separator, which could be mistaken for a decimal one.
      EXPECT_EQ(chart->locale().toString(0.5, 'g'), separator == ',' ? "0,5" : "0.5") << chartName;
      EXPECT_EQ(chart->locale().toString(10000.0, 'g', 6), "10000") << chartName;
    }
  }
  // The separator is shared state that outlives the windows made here, so it is set back to the
  // point.
  SetDecimalSeparator('.');
}

TEST_F(FitnessMonitorWindowTest, CloseOnlyHides) {
  Find<QAction>("Action_Close")->trigger();
  EXPECT_FALSE(Window->isVisible());
  // The population keeps its monitor after closing, and later generations still reach the hidden
  // window's labels.
  EXPECT_EQ(Population.FitnessMonitor, Window);
  Evaluate(3, 2, -1);
  WaitForTheView();
  EXPECT_EQ(Text("Label_Generation"), "3") << "a hidden window keeps following";
}

TEST_F(FitnessMonitorWindowTest, AboutShowsAMessage) {
  QString shown;
  // The box blocks trigger() below, so its answer is arranged first. The text is copied before the
  // click closes the box.
  AnswerModal<QMessageBox>([&](QMessageBox& box) {
    shown = box.text();
    ClickButton(&box, QMessageBox::Ok);
  });
  Find<QAction>("Action_AboutPellmar")->trigger();
  EXPECT_EQ(shown, "Aboutbox goes here!");
}

}  // namespace
