// A long session as a user has it: images clicked, "New Generation" pressed
// over and over, restarts, option changes, zoom windows and God Mode opened
// and closed. Resident memory, live Qt objects and the engine's cache of
// spare nodes and links must not grow with the session.
//
// VISARO_SOAK_GENERATIONS sets the length (a short run by default); every
// other period scales with it, so a long run does the same things, only
// more often. The checks compare the end with the state after a warm-up of
// a tenth of the run.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "fGodMode.h"
#include "fZoomImage.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool RunsUnderASanitizerThatHoldsMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool RunsUnderASanitizerThatHoldsMemory = true;
#else
constexpr bool RunsUnderASanitizerThatHoldsMemory = false;
#endif
#else
constexpr bool RunsUnderASanitizerThatHoldsMemory = false;
#endif

constexpr int DefaultGenerations = 500;
constexpr int QObjectsSlack = 2;

int SoakGenerations() {
  bool valid = false;
  const int generations = qEnvironmentVariableIntValue("VISARO_SOAK_GENERATIONS", &valid);
  return valid && generations >= 100 ? generations : DefaultGenerations;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int LiveQObjects() {
  int count = 1 + static_cast<int>(qApp->findChildren<QObject*>().size());
  for (QWidget* window : QApplication::topLevelWidgets())
    if (!window->parent()) count += 1 + static_cast<int>(window->findChildren<QObject*>().size());
  return count;
}

int GenesIn(const TGenotypeList& genotypes) {
  int genes = 0;
  for (const TGenotype* genotype : genotypes)
    genes += genotype->NodeList.Count() + genotype->ConnectList.Count();
  return genes;
}

struct TSample {
  int Generation = 0;
  long ResidentKB = 0;
  int QObjects = 0;
  int CachedGenes = 0;
  int LiveGenes = 0;
  // The most genes the population held at once so far.
  int MostLiveGenes = 0;
};

class Soak : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Random.seed(Seed);
  }

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(Random); }

  // One to three images liked, now and then by a double-click.
  void ClickSomeImages() {
    const int liked = 1 + Pick(3);
    for (int i = 0; i < liked; ++i) {
      TImageView& view = View(Pick(ViewCount()));
      if (Pick(4) == 0)
        DoubleClick(&view);
      else
        Click(&view);
    }
  }

  void ChangeAnOption(int change) {
    QCheckBox* boxes[] = {Window->cbUseColor, Window->cbPerlinNoise, Window->cbCoords};
    Click(boxes[change % 3]);
  }

  void OpenAndCloseAZoomWindow() {
    Click(Window->Button_Zoom);
    Click(&View(Pick(ViewCount())));
    const QList<TfrmZoomImage*> zooms = Window->findChildren<TfrmZoomImage*>();
    ASSERT_EQ(zooms.size(), 1);
    zooms[0]->close();
    ProcessEventsAndDeletes();
  }

  void OpenAndCloseGodMode() {
    bool shown = false;
    AnswerModal<TfrmGodMode>([&shown](TfrmGodMode& godMode) {
      shown = true;
      godMode.reject();
    });
    Click(Window->Button_GodMode);
    Click(&View(Pick(ViewCount())));
    EXPECT_TRUE(shown);
    ProcessEventsAndDeletes();
  }

  int LiveGenes() const {
    return GenesIn(*Window->Population().Genotypes) + GenesIn(*Window->Population().OldGenotypes);
  }

  TSample Measure(int generation, int mostLiveGenes) const {
    ProcessEventsAndDeletes();
    TSample sample;
    sample.Generation = generation;
    sample.ResidentKB = ResidentKilobytes();
    sample.QObjects = LiveQObjects();
    sample.CachedGenes = CacheHandler.NodeCache.Count() + CacheHandler.ConnectCache.Count();
    sample.LiveGenes = LiveGenes();
    sample.MostLiveGenes = mostLiveGenes;
    std::printf(
        "generation %6d: resident %7ld kB, QObjects %5d, cached genes %6d, live genes %6d (most "
        "%6d)\n",
        sample.Generation, sample.ResidentKB, sample.QObjects, sample.CachedGenes, sample.LiveGenes,
        sample.MostLiveGenes);
    std::fflush(stdout);
    return sample;
  }

  std::mt19937 Random;
};

TEST_F(Soak, MemoryObjectsAndCacheStayFlatOverManyGenerations) {
  const int generations = SoakGenerations();
  // What a long session does, spread over the run whatever its length:
  // 20 restarts, 40 option changes, 100 zoom windows, 30 God Modes.
  const int restartEvery = generations / 20;
  const int optionEvery = generations / 40;
  const int zoomEvery = generations / 100;
  const int godModeEvery = generations / 30;
  const int warmUp = generations / 10;
  const int sampleEvery = generations / 20;

  std::vector<TSample> samples;
  int mostLiveGenes = 0;
  for (int generation = 1; generation <= generations; ++generation) {
    ClickSomeImages();
    Click(Window->Button_NewGeneration);
    ASSERT_EQ(Genotypes().Count(), ViewCount());
    mostLiveGenes = std::max(mostLiveGenes, LiveGenes());
    // Measured before this generation's restart, when the networks are at
    // their largest.
    if (generation >= warmUp && (generation == warmUp || generation % sampleEvery == 0))
      samples.push_back(Measure(generation, mostLiveGenes));
    if (generation % restartEvery == 0) Click(Window->Button_Restart);
    if (generation % optionEvery == 0) ChangeAnOption(generation / optionEvery);
    if (generation % zoomEvery == 0) OpenAndCloseAZoomWindow();
    if (generation % godModeEvery == 0) OpenAndCloseGodMode();
    if (HasFatalFailure()) return;
  }

  const TSample& first = samples.front();
  const TSample& last = samples.back();
  // Early in the run the allocator gives freed memory back in waves (a
  // restart frees a grid's networks), so resident memory swings by a few
  // per cent from one sample to the next. The end is compared with the
  // highest point of the first fifth of the run: a leak grows through the
  // four fifths after it, a wave does not.
  TSample earlyPeak = first;
  for (const TSample& sample : samples)
    if (sample.Generation <= generations / 5 && sample.ResidentKB > earlyPeak.ResidentKB)
      earlyPeak = sample;
  RecordProperty("ResidentKBAfterWarmUp", static_cast<int>(earlyPeak.ResidentKB));
  RecordProperty("ResidentKBAtEnd", static_cast<int>(last.ResidentKB));
  // AddressSanitizer keeps freed memory in quarantine and ThreadSanitizer
  // keeps the history of every access, so resident memory grows there by
  // design; LeakSanitizer watches the first build instead.
  if (!RunsUnderASanitizerThatHoldsMemory) {
    EXPECT_LT(last.ResidentKB, earlyPeak.ResidentKB * 105 / 100)
        << "resident memory grew from " << earlyPeak.ResidentKB << " kB at generation "
        << earlyPeak.Generation << " to " << last.ResidentKB << " kB at generation "
        << last.Generation;
  }
  for (const TSample& sample : samples) {
    // Qt's gesture manager lets go of a closed zoom window's gestures
    // lazily: one more or less. A leak in anything the run repeats would
    // show as dozens, since every run repeats each thing as often.
    EXPECT_NEAR(sample.QObjects, first.QObjects, QObjectsSlack)
        << "at generation " << sample.Generation;
    // The cache holds genes freed earlier and not yet reused: never more
    // than the population ever held at once.
    EXPECT_LE(sample.CachedGenes, sample.MostLiveGenes) << "at generation " << sample.Generation;
  }
}

}  // namespace
