// visaro-variety: how varied the grids of the main window's own model are.
// It restarts a grid of 12 images a number of times and after each restart
// clicks 3 random images once each and breeds, generation after generation,
// scoring every image at the grid's size: plain (one flat colour), static
// (pixel noise rather than drawn features), hue coverage and detail. Each
// input set is measured on its own: grey with coordinates, colour with
// coordinates, and colour with coordinates and noise.
//
// It runs the model as the window does, without a window. The engine's
// draws start from --seed; the clicks come from their own generator, seeded
// the same, so that a change of settings never moves which images are clicked.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "uImageEvolution.h"
#include "uImageEvolutionModel.h"
#include "uImageVariety.h"
#include "uNEATRandom.h"
#include "uPatternRenderer.h"
#include "uTransferFunctionClasses.h"

namespace {

struct TInputSet {
  const char* Name;
  TRenderOptions Options;
};

const TInputSet InputSets[] = {
    {"grey", {false, true, false, false}},
    {"colour", {true, true, false, false}},
    {"noise", {true, true, true, false}},
};

struct TToolOptions {
  std::uint32_t Seed = 1;
  // Runs from Seed, Seed + 1, ..., summed.
  int Seeds = 1;
  int Restarts = 20;
  int Generations = 20;
  int Images = 12;
  int Clicks = 3;
  std::vector<std::string> Sets = {"grey", "colour", "noise"};
  TImageLanguage Language;
  double StaticRatio = 1.5;
  bool ScoreEveryGeneration = false;
};

// The sums over the images of one generation number.
struct TScores {
  int Images = 0;
  int Plain = 0;
  int Static = 0;
  double Detail = 0;
  double Hue = 0;

  void Add(const TScores& other) {
    Images += other.Images;
    Plain += other.Plain;
    Static += other.Static;
    Detail += other.Detail;
    Hue += other.Hue;
  }
};

constexpr int GridWidth = ImageViewWidth;
constexpr int GridHeight = ImageViewHeight;

// Scores one image. The half-size render comes first, so that the genotype
// is left as the grid's render leaves it.
TScores Score(const TImageEvolutionModel& model, TGenotype& genotype, double staticRatio) {
  TPixelBuffer half(GridWidth / 2, GridHeight / 2);
  model.Render(genotype, half, 1);
  TPixelBuffer full(GridWidth, GridHeight);
  model.Render(genotype, full, 1);
  TScores scores;
  scores.Images = 1;
  const bool plain = IsPlain(full);
  const double detail = Detail(full);
  scores.Plain = plain ? 1 : 0;
  scores.Static = !plain && Detail(half) < staticRatio * detail ? 1 : 0;
  scores.Detail = detail;
  scores.Hue = HueCoverage(full);
  return scores;
}

TScores ScoreGrid(const TImageEvolutionModel& model, double staticRatio) {
  TScores scores;
  for (int image = 0; image < model.ImageCount(); ++image)
    scores.Add(Score(model, model.Genotype(image), staticRatio));
  return scores;
}

// What the window's render leaves in a genotype that breeding reads: the
// first input marked as the bias, which is never split from.
void LeaveGridAsShown(const TImageEvolutionModel& model) {
  for (int image = 0; image < model.ImageCount(); ++image)
    LeaveAsRendered(model.Genotype(image), GridWidth, GridHeight, 1, model.Noise(),
                    model.RenderOptions());
}

// Scores per generation number, 0 the grid of the restart; between the first
// and the last only with ScoreEveryGeneration.
std::vector<TScores> Measure(const TToolOptions& tool, const TRenderOptions& options) {
  TImageEvolutionModel model;
  model.SetLanguage(tool.Language);
  model.SetRenderOptions(options);
  RandomGenerator.SetSeed(tool.Seed);
  std::mt19937 clicks(tool.Seed);
  std::vector<TScores> scores(static_cast<std::size_t>(tool.Generations) + 1);
  for (int restart = 0; restart < tool.Restarts; ++restart) {
    model.Restart(tool.Images);
    scores[0].Add(ScoreGrid(model, tool.StaticRatio));
    for (int generation = 1; generation <= tool.Generations; ++generation) {
      std::vector<int> images(static_cast<std::size_t>(tool.Images));
      for (int i = 0; i < tool.Images; ++i) images[static_cast<std::size_t>(i)] = i;
      std::shuffle(images.begin(), images.end(), clicks);
      for (int i = 0; i < tool.Clicks && i < tool.Images; ++i)
        model.AddClick(images[static_cast<std::size_t>(i)]);
      model.NewGeneration();
      if (generation == tool.Generations || tool.ScoreEveryGeneration)
        scores[static_cast<std::size_t>(generation)].Add(ScoreGrid(model, tool.StaticRatio));
      else
        LeaveGridAsShown(model);
    }
  }
  return scores;
}

std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", 100 * share);
  return text;
}

void PrintRow(const char* set, const char* when, const TScores& scores, bool colour) {
  const double images = scores.Images;
  std::printf("%-7s %-10s %6d %6s %7s %6s %7.2f\n", set, when, scores.Images,
              Percent(scores.Plain / images).c_str(), Percent(scores.Static / images).c_str(),
              colour ? Percent(scores.Hue / images).c_str() : "-", scores.Detail / images);
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
  return parts;
}

[[noreturn]] void Usage(int status = 2) {
  std::fprintf(status == 0 ? stdout : stderr,
               "usage: visaro-variety [--seed N] [--seeds N] [--restarts N] [--generations N]\n"
               "         [--set grey,colour,noise] [--blocks classic|all|NAME,NAME,...]\n"
               "         [--evaluation recurrent|feed-forward] [--replace-plain N]\n"
               "         [--every-generation] [--static-ratio R]\n");
  std::exit(status);
}

TToolOptions ParseArguments(int argc, char** argv) {
  TToolOptions tool;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (argument == "--help") {
      Usage(0);
    } else if (argument == "--seed") {
      tool.Seed = static_cast<std::uint32_t>(std::stoul(value()));
    } else if (argument == "--seeds") {
      tool.Seeds = std::max(1, std::stoi(value()));
    } else if (argument == "--restarts") {
      tool.Restarts = std::stoi(value());
    } else if (argument == "--generations") {
      tool.Generations = std::stoi(value());
    } else if (argument == "--set") {
      tool.Sets = SplitAtCommas(value());
    } else if (argument == "--blocks") {
      const std::string blocks = value();
      tool.Language.Blocks = blocks == "classic" ? TTransferFunctionChoice::Classic()
                             : blocks == "all"
                                 ? TTransferFunctionChoice::All()
                                 : TTransferFunctionChoice::Named(SplitAtCommas(blocks));
    } else if (argument == "--evaluation") {
      const std::string evaluation = value();
      if (evaluation == "recurrent")
        tool.Language.Evaluation = neRecurrentPasses;
      else if (evaluation == "feed-forward")
        tool.Language.Evaluation = neFeedForward;
      else
        Usage();
    } else if (argument == "--replace-plain") {
      tool.Language.PlainImageRetries = std::stoi(value());
    } else if (argument == "--every-generation") {
      tool.ScoreEveryGeneration = true;
    } else if (argument == "--static-ratio") {
      tool.StaticRatio = std::stod(value());
    } else {
      Usage();
    }
  }
  return tool;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const TToolOptions tool = ParseArguments(argc, argv);
    RegisterAllTransferFunctions();
    SetRenderThreadCount(1);
    std::printf("blocks:");
    for (const std::string& name : tool.Language.Blocks.Names()) std::printf(" %s", name.c_str());
    std::printf("; seeds %u to %u, %d restarts of %d images each, %d generations of %d clicks\n",
                tool.Seed, tool.Seed + static_cast<std::uint32_t>(tool.Seeds) - 1, tool.Restarts,
                tool.Images, tool.Generations, tool.Clicks);
    std::printf("%-7s %-10s %6s %6s %7s %6s %7s\n", "set", "generation", "images", "flat", "static",
                "hue", "detail");
    for (const std::string& name : tool.Sets) {
      const TInputSet* set = nullptr;
      for (const TInputSet& known : InputSets)
        if (name == known.Name) set = &known;
      if (!set) Usage();
      std::vector<TScores> scores;
      for (int run = 0; run < tool.Seeds; ++run) {
        TToolOptions seeded = tool;
        seeded.Seed = tool.Seed + static_cast<std::uint32_t>(run);
        const std::vector<TScores> measured = Measure(seeded, set->Options);
        scores.resize(measured.size());
        for (std::size_t g = 0; g < measured.size(); ++g) scores[g].Add(measured[g]);
      }
      PrintRow(set->Name, "1", scores.front(), set->Options.UseColor);
      PrintRow(set->Name, std::to_string(tool.Generations + 1).c_str(), scores.back(),
               set->Options.UseColor);
      if (tool.ScoreEveryGeneration) {
        TScores later;
        for (std::size_t g = 1; g < scores.size(); ++g) later.Add(scores[g]);
        PrintRow(set->Name, "2..last", later, set->Options.UseColor);
      }
      std::fflush(stdout);
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "visaro-variety: %s\n", error.what());
    return 1;
  }
}
