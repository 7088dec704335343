// The engine's assertion failures under load: in the fitness handler, the
// breeding and the redraw of a generation; from a click, a timer and a paint
// while its evaluation runs events; and from a timer that keeps failing while
// the user goes on. At most one box is open at a time, the population is the
// one before or a whole new one, and the window answers afterwards.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

const QString AssertionText = "Check failed (uReliabilityTest)";

[[noreturn]] void FailAssertion() {
  throw EAssertionFailed("Check failed", "uReliabilityTest");
}

// A widget whose next paints fail, as a broken drawing's would.
class TFailingPaint : public QWidget {
 public:
  int FailuresLeft = 0;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (FailuresLeft == 0) return;
    --FailuresLeft;
    FailAssertion();
  }
};

class ExceptionsUnderLoad : public MainWindowFixture {
 public:
  using MainWindowFixture::Window;
  QPushButton Failing;
  TFailingPaint FailingPaint;

 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A generation first, so that the population holds parents as well.
    ClickView(1);
    Click(Window->Button_NewGeneration);
    Failing.setText("fail");
    QObject::connect(&Failing, &QPushButton::clicked, [] { FailAssertion(); });
  }

  std::vector<TGenotype*> Current() const { return {Genotypes().begin(), Genotypes().end()}; }
  std::vector<int> Clicks() const {
    std::vector<int> clicks;
    for (int i = 0; i < ViewCount(); ++i) clicks.push_back(View(i).Tag);
    return clicks;
  }

  // Runs Action in the evaluation of the next generation, right after the
  // fitness of genotype Index is taken.
  void DuringEvaluation(int index, std::function<void()> action) {
    TNEATPopulation& population = Window->Population();
    TOnCalculateFitness original = population.OnCalculateFitness;
    population.OnCalculateFitness = [original, index, action](TNEATPopulation& sender,
                                                              TGenotype& genotype) {
      const double fitness = original(sender, genotype);
      if (sender.CurrentGenotypeIndex == index) action();
      return fitness;
    };
  }

  // The window still does its work: a click counts and a generation breeds.
  void ExpectProgramAnswers() {
    EXPECT_EQ(TErrorBoxes::OpenBoxes(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Window->Model().ClearClicks();
    ClickView(0, 2);
    EXPECT_EQ(View(0).Tag, 2);
    const std::vector<TGenotype*> before = Current();
    Click(Window->Button_NewGeneration);
    EXPECT_EQ(std::vector<TGenotype*>(Window->Population().OldGenotypes->begin(),
                                      Window->Population().OldGenotypes->end()),
              before);
    EXPECT_EQ((*Window->Population().OldGenotypes)[0]->Fitness, 2);
    EXPECT_EQ(Genotypes().Count(), ViewCount());
    EXPECT_EQ(View(0).Tag, 0);
  }
};

enum TOutcome { Unchanged, Replaced };

struct TFailureCase {
  const char* Name;
  // Done in the middle of the evaluation.
  std::function<void(ExceptionsUnderLoad&)> Fail;
  TOutcome Outcome;
  QString Text;
};

void PrintTo(const TFailureCase& row, std::ostream* out) {
  *out << row.Name;
}

class GenerationFailure : public ExceptionsUnderLoad,
                          public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(GenerationFailure, LeavesTheOldPopulationOrAWholeNewOne) {
  const TFailureCase& row = GetParam();
  ClickView(2, 3);
  ClickView(7);
  const std::vector<TGenotype*> before = Current();
  const std::vector<int> clicks = Clicks();
  DuringEvaluation(5, [this, &row] { row.Fail(*this); });
  TErrorBoxes boxes;
  Click(Window->Button_NewGeneration);
  // A box opened from inside the evaluation is answered there.
  EXPECT_TRUE(WaitUntil([&] { return !boxes.Texts.isEmpty(); }));
  EXPECT_EQ(boxes.Texts, QStringList{row.Text});
  EXPECT_EQ(boxes.MostOpenAtOnce, 1);

  TNEATPopulation& population = Window->Population();
  ASSERT_EQ(Genotypes().Count(), ViewCount());
  if (row.Outcome == Unchanged) {
    EXPECT_EQ(Current(), before);
    // The clicks stay for the next try.
    EXPECT_EQ(Clicks(), clicks);
  } else {
    for (TGenotype* genotype : Genotypes())
      EXPECT_EQ(std::count(before.begin(), before.end(), genotype), 0);
    EXPECT_EQ(
        std::vector<TGenotype*>(population.OldGenotypes->begin(), population.OldGenotypes->end()),
        before);
    EXPECT_EQ(population.OldGenotypes->IndexOf(population.BestIndividual), 2);
  }

  population.OnCalculateFitness = [this](TNEATPopulation& sender, TGenotype& genotype) {
    return Window->NEATPopulationCalculateFitness(sender, genotype);
  };
  population.PopulationSize = ViewCount();
  population.ActivationIterations = 4;
  FailingPaint.hide();
  ExpectProgramAnswers();
}

INSTANTIATE_TEST_SUITE_P(
    InTheMiddleOfAGeneration, GenerationFailure,
    ::testing::Values(
        TFailureCase{"TheFitnessHandlerFails", [](ExceptionsUnderLoad&) { FailAssertion(); },
                     Unchanged, AssertionText},
        // The population's own check fails once the lists are swapped.
        TFailureCase{"BreedingFails",
                     [](ExceptionsUnderLoad& test) { ++test.Window->Population().PopulationSize; },
                     Unchanged, "Genotypes have dissappeared! (uNeatClasses)"},
        TFailureCase{"TheRedrawOfTheNewGenerationFails",
                     [](ExceptionsUnderLoad& test) {
                       test.Window->Population().ActivationIterations = -1000;
                     },
                     Replaced, "At least 1 iteration is required! (uNeatClasses)"},
        // The evaluation runs events after every genotype: these fail in there.
        TFailureCase{"ATimerFailsInTheEvaluation",
                     [](ExceptionsUnderLoad&) { QTimer::singleShot(0, [] { FailAssertion(); }); },
                     Replaced, AssertionText},
        TFailureCase{"AClickFailsInTheEvaluation",
                     [](ExceptionsUnderLoad& test) {
                       test.Failing.show();
                       QTimer::singleShot(0, &test.Failing, [&test] {
                         QTest::mouseClick(&test.Failing, Qt::LeftButton);
                       });
                     },
                     Replaced, AssertionText},
        TFailureCase{"APaintFailsInTheEvaluation",
                     [](ExceptionsUnderLoad& test) {
                       test.FailingPaint.FailuresLeft = 1;
                       test.FailingPaint.resize(40, 40);
                       test.FailingPaint.show();
                     },
                     Replaced, AssertionText}),
    [](const ::testing::TestParamInfo<TFailureCase>& row) { return std::string(row.param.Name); });

TEST_F(ExceptionsUnderLoad, ATimerFailingEveryTenMillisecondsShowsOneBoxAtATime) {
  // The load goes on until the timer has failed this often, the user has
  // bred this many generations and several boxes came and went, however
  // long that takes.
  constexpr int LeastFailures = 30;
  constexpr int LeastGenerations = 5;
  TErrorBoxes boxes;
  QTimer failing;
  int failures = 0;
  int generations = 0;
  QObject::connect(&failing, &QTimer::timeout, [&] {
    ++failures;
    if (failures >= LeastFailures && generations >= LeastGenerations && boxes.Texts.size() > 1)
      failing.stop();
    FailAssertion();
  });
  failing.start(10);
  // Meanwhile the user goes on: clicks, a failing button, a failing paint
  // and generations.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    ClickView(generations % ViewCount());
    QTest::mouseClick(&Failing, Qt::LeftButton);
    FailingPaint.FailuresLeft = 1;
    FailingPaint.update();
    Click(Window->Button_NewGeneration);
    ++generations;
    EXPECT_EQ(Genotypes().Count(), ViewCount());
  });
  Failing.show();
  FailingPaint.resize(40, 40);
  FailingPaint.show();
  user.start(100);
  EXPECT_TRUE(WaitUntil([&] { return !failing.isActive(); }));
  user.stop();
  FailingPaint.hide();
  EXPECT_TRUE(WaitUntil([] { return TErrorBoxes::OpenBoxes() == 0; }));

  RecordProperty("Boxes", static_cast<int>(boxes.Texts.size()));
  RecordProperty("Generations", generations);
  EXPECT_GT(boxes.Texts.size(), 1);
  EXPECT_EQ(boxes.MostOpenAtOnce, 1);
  for (const QString& text : boxes.Texts) EXPECT_EQ(text, AssertionText);
  EXPECT_GT(generations, 0);
  ExpectProgramAnswers();
}

}  // namespace
