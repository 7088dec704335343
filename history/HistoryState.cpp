// The state of a grid as one line per part, numbers in full precision.
#include <cstdio>
#include <sstream>

#include "uHistoryDatabase.h"

namespace {
// The count goes before the values so that GetList knows where the list ends: {0, 2, 1} under
// "clicks" becomes "clicks 3 0 2 1", and an empty list "clicks 0". The cast makes each element
// print as a number whatever its type.
template <typename T>
void PutList(std::ostringstream& out, const char* name, const std::vector<T>& values) {
  out << name << ' ' << values.size();
  for (const T value : values) out << ' ' << static_cast<int>(value);
  out << '\n';
}

// Seventeen significant digits bring a double back bit for bit when read; sign, point and exponent
// included, they fit well within the buffer.
std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Takes the text apart word by word. Any whitespace separates words, so the line breaks PutList
// writes carry no meaning here.
class TStateReader {
 public:
  explicit TStateReader(const std::string& text) : FIn(text) {}

  // The next word; empty at the end of the text.
  std::string NextWord() {
    std::string word;
    FIn >> word;
    return word;
  }
  void Expect(const char* name) {
    std::string word;
    // A text that ends early and one with another word in this place fail alike.
    if (!(FIn >> word) || word != name)
      throw EConvertError(std::string("The state lacks '") + name + "'");
  }
  template <typename T>
  T Get() {
    T value{};
    // A number too large for T fails here just as a word that is no number does.
    if (!(FIn >> value)) throw EConvertError("The state holds a bad number");
    return value;
  }
  template <typename T>
  // Name: the word before the list, or null when it was read already.
  std::vector<T> GetList(const char* name) {
    if (name) Expect(name);
    const auto count = Get<int>();
    // Checked before the loop, so a damaged count cannot make the list grow without bound;
    // ReadClicks keeps the same limit.
    if (count < 0 || count > 100000) throw EConvertError("The state holds a bad count");
    std::vector<T> values;
    for (int i = 0; i < count; ++i) values.push_back(static_cast<T>(Get<int>()));
    return values;
  }

 private:
  std::istringstream FIn;
};
}  // namespace

// The clicks must stay the first line: ClicksOfStateText reads them from there without parsing the
// rest.
std::string GenerationPressText(const TGenerationPress& press) {
  std::ostringstream out;
  PutList(out, "clicks", press.Clicks);
  PutList(out, "locks", press.Locks);
  out << "strength " << static_cast<int>(press.MutationStrength) << '\n';
  const TPopulationSettings& settings = press.Settings;
  out << "settings " << settings.PopulationSize << ' ' << settings.InputNodeCount << ' '
      << settings.OutputNodeCount << ' ' << Exact(settings.ConnectionWeightMutationChance) << ' '
      << Exact(settings.ConnectionMutationBigChangeChance) << ' '
      << Exact(settings.WeightPeturbationFactor) << ' ' << Exact(settings.ConnectionSplitChance)
      << ' ' << Exact(settings.ConnectionAddChance) << '\n';
  const TEngineState& engine = press.Engine;
  out << "engine " << engine.RandomSeed << ' ' << engine.NextNodeID << ' ' << engine.NextInnovation
      << ' ' << engine.NextSpeciesID << ' ' << engine.Generation << ' ' << engine.EvaluationCount
      << ' ' << engine.SpareNodes << '\n';
  // An optional part is left out altogether when it has nothing to say, and breeding must precede
  // bias because the reader looks for them in that order.
  if (press.Breeding)
    out << "breeding " << press.Breeding->RandomSeed << ' ' << press.Breeding->SpareNodes << '\n';
  if (!press.BiasMarked.empty()) PutList(out, "bias", press.BiasMarked);
  return out.str();
}

// Within a part only position tells the numbers apart, so the order of reads must match the order
// GenerationPressText writes.
TGenerationPress GenerationPressFromText(const std::string& text) {
  TStateReader in(text);
  TGenerationPress press;
  press.Clicks = in.GetList<int>("clicks");
  press.Locks = in.GetList<bool>("locks");
  in.Expect("strength");
  press.MutationStrength = MutationStrengthFromIndex(in.Get<int>());
  in.Expect("settings");
  TPopulationSettings& settings = press.Settings;
  settings.PopulationSize = in.Get<std::int32_t>();
  settings.InputNodeCount = in.Get<std::int32_t>();
  settings.OutputNodeCount = in.Get<std::int32_t>();
  settings.ConnectionWeightMutationChance = in.Get<double>();
  settings.ConnectionMutationBigChangeChance = in.Get<double>();
  settings.WeightPeturbationFactor = static_cast<float>(in.Get<double>());
  settings.ConnectionSplitChance = in.Get<double>();
  settings.ConnectionAddChance = in.Get<double>();
  in.Expect("engine");
  TEngineState& engine = press.Engine;
  engine.RandomSeed = in.Get<std::uint32_t>();
  engine.NextNodeID = in.Get<std::int32_t>();
  engine.NextInnovation = in.Get<std::int32_t>();
  engine.NextSpeciesID = in.Get<std::int32_t>();
  engine.Generation = in.Get<std::int32_t>();
  engine.EvaluationCount = in.Get<std::int32_t>();
  engine.SpareNodes = in.Get<std::int32_t>();
  if (settings.PopulationSize < 0 || engine.SpareNodes < 0)
    throw EConvertError("The state holds a bad count");
  // Files of the first versions end here; the later parts are each optional.
  std::string part = in.NextWord();
  if (part == "breeding") {
    // Braces evaluate their items from left to right, which guarantees that the seed is read
    // before the spare nodes.
    press.Breeding = TBreedingStart{in.Get<std::uint32_t>(), in.Get<std::int32_t>()};
    if (press.Breeding->SpareNodes < 0) throw EConvertError("The state holds a bad count");
    part = in.NextWord();
  }
  if (part == "bias") {
    // NextWord has already consumed "bias", so no name is passed; expecting it again would fail.
    press.BiasMarked = in.GetList<bool>(nullptr);
    part = in.NextWord();
  }
  // Also reached when the optional parts are swapped: after bias, a following "breeding" is left
  // over and refused.
  if (!part.empty()) throw EConvertError("The state holds '" + part + "' where it ends");
  return press;
}

std::string RenderOptionsText(const TRenderOptions& options) {
  std::ostringstream out;
  out << options.UseColor << ' ' << options.Coords << ' ' << options.PerlinNoise << ' '
      << options.ModifyPerlin;
  return out.str();
}

// The values carry no names and are told apart by position, as RenderOptionsText writes them. Once
// one fails to read, the rest of the chain fails too, so a single test covers all four.
TRenderOptions RenderOptionsFromText(const std::string& text) {
  std::istringstream in(text);
  TRenderOptions options;
  if (!(in >> options.UseColor >> options.Coords >> options.PerlinNoise >> options.ModifyPerlin))
    throw EConvertError("The render options do not read");
  return options;
}
