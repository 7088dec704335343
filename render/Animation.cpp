// The clip's timing, the weight sweep and the noise flow.
#include <cmath>
#include <numbers>
#include <strings.h>

#include "uAnimation.h"
#include "uNEATStrFunctions.h"

// Throws at the first limit broken. FramePlace divides by FrameCount when looping, so a count
// below 1 must be turned away before any frame is placed.
void CheckTiming(const TAnimationTiming& timing) {
  if (timing.FrameCount < 1)
    throw EAnimationError("An animation needs at least one frame");
  if (timing.FrameCount > MaxAnimationFrames)
    throw EAnimationError(Format("An animation has at most %d frames, not %d", MaxAnimationFrames,
                                 timing.FrameCount));
  if (timing.FramesPerSecond < MinFramesPerSecond || timing.FramesPerSecond > MaxFramesPerSecond)
    throw EAnimationError(Format("The frame rate must be from %d to %d frames a second, not %d",
                                 MinFramesPerSecond, MaxFramesPerSecond, timing.FramesPerSecond));
}

namespace {

// Keeps 0 at 0 and 1 at 1 with a slope of zero at both ends, so motion starts and stops gently;
// 0.25 gives 0.0625 x 2.5 = 0.15625.
double SmoothStep(double t) {
  return t * t * (3 - 2 * t);
}

// A triangle wave that climbs to 1 at t = 0.5 and falls back to 0 at t = 1; 0.25 and 0.75 both
// give 0.5.
double ThereAndBack(double t) {
  return 1 - std::fabs(1 - 2 * t);
}

double Eased(TAnimationEase ease, double t) {
  switch (ease) {
    case aeSmooth:
      return SmoothStep(t);
    case aePingPong:
      return ThereAndBack(t);
    case aeLinear:
      break;
  }
  return t;
}

}  // namespace

TFramePlace FramePlace(const TAnimationTiming& timing, int index) {
  const int count = timing.FrameCount;
  double t = 0;
  // A loop divides by the count, so its last frame stops one step short of the first and the seam
  // shows no repeated frame: 4 frames give 0, 0.25, 0.5, 0.75. Without a loop they give 0, 1/3,
  // 2/3, 1, and a single frame stays at 0 instead of dividing by zero.
  if (timing.Loop)
    t = static_cast<double>(index) / count;
  else if (count > 1)
    t = static_cast<double>(index) / (count - 1);
  TFramePlace place;
  place.Phase = Eased(timing.Ease, t);
  // In a loop the position must return to its start, so t is folded before easing: 4 linear frames
  // get 0, 0.5, 1, 0.5. Ping-pong already folds t, and folding twice would make two trips in one
  // loop.
  place.Position = timing.Loop && timing.Ease != aePingPong ? Eased(timing.Ease, ThereAndBack(t))
                                                           : place.Phase;
  return place;
}

const char* EaseName(TAnimationEase ease) {
  switch (ease) {
    case aeSmooth:
      return "smooth";
    case aePingPong:
      return "ping-pong";
    case aeLinear:
      break;
  }
  return "linear";
}

// Compares against EaseName, so each spelling is kept in one place. Letter case is ignored; an
// unknown or empty name throws.
TAnimationEase EaseOfName(const std::string& name) {
  for (const TAnimationEase ease : {aeLinear, aeSmooth, aePingPong})
    if (strcasecmp(name.c_str(), EaseName(ease)) == 0) return ease;
  throw EAnimationError("The ease is linear, smooth or ping-pong, not '" + name + "'");
}

namespace {

// A copy draws as the genotype does: inputs the options do not feed keep
// the values they held, which a copy of the genes alone would set to 0.
std::unique_ptr<TGenotype> PreparedCopy(const TGenotype& genotype) {
  std::unique_ptr<TGenotype> copy = genotype.Clone();
  for (int i = 0; i < genotype.NodeList.Count(); ++i)
    if (genotype.NodeList[i]->IsInput) {
      // Nodes are paired by index, which relies on the clone keeping the order of NodeList.
      copy->NodeList[i]->Value = genotype.NodeList[i]->Value;
      copy->NodeList[i]->OldValue = genotype.NodeList[i]->OldValue;
    }
  copy->PreparePhenotype();
  return copy;
}

// Works on its own copy, so changing the weight leaves the caller's genotype alone. Each frame
// computes the weight afresh from its place, not from the frame before.
class TSweepFrames : public TFrameSource {
 public:
  TSweepFrames(const TGenotype& genotype, int innovationID, double from, double to,
               const TNoise& noise, const TRenderOptions& options)
      : TFrameSource(noise, options), FGenotype(PreparedCopy(genotype)), FFrom(from), FTo(to) {
    // Points into FGenotype, not into the caller's genotype, so it stays usable as long as this
    // object owns the copy.
    FLink = FGenotype->FindConnect(innovationID);
    if (FLink == nullptr)
      throw EAnimationError(Format("The network has no link %d", innovationID));
    if (!FLink->Enabled)
      throw EAnimationError(
          Format("Link %d is disabled, so its weight does not change the image", innovationID));
  }

  void RenderFrame(const TFramePlace& place, TPixelBuffer& bitmap, int step) override {
    // This form gives exactly From at 0 and exactly To at 1.
    FLink->Weight = (1 - place.Position) * FFrom + place.Position * FTo;
    RenderGenotypeWithNoiseDrift(*FGenotype, bitmap, step, FNoise, FOptions, {},
                                 StillNoiseStore(FOptions, FNoiseSamples));
  }

 private:
  std::unique_ptr<TGenotype> FGenotype;
  TNoiseSampleStore FNoiseSamples;
  TConnect* FLink = nullptr;
  double FFrom;
  double FTo;
};

// The network keeps its weights for the whole clip; only the noise drift differs between frames.
// The path is held by value, so the caller's may go away.
class TFlowFrames : public TFrameSource {
 public:
  TFlowFrames(const TGenotype& genotype, const TFlowPath& path, bool loop, const TNoise& noise,
              const TRenderOptions& options)
      : TFrameSource(noise, options), FGenotype(PreparedCopy(genotype)), FPath(path), FLoop(loop) {
    if (!options.PerlinNoise)
      throw EAnimationError(
          "A flow moves the Perlin noise, so it needs the Perlin Noise option on");
  }

  void RenderFrame(const TFramePlace& place, TPixelBuffer& bitmap, int step) override {
    RenderGenotypeWithNoiseDrift(*FGenotype, bitmap, step, FNoise, FOptions,
                                 FlowDrift(FPath, place, FLoop));
  }

 private:
  std::unique_ptr<TGenotype> FGenotype;
  TFlowPath FPath;
  bool FLoop;
};

}  // namespace

// Noise samples can be shared between frames only while the noise itself stays the same. Modify P.
// makes it depend on a link's weight, which a sweep or morph may change per frame, so the result
// is then null.
TNoiseSampleStore* StillNoiseStore(const TRenderOptions& options, TNoiseSampleStore& store) {
  return options.PerlinNoise && !options.ModifyPerlin ? &store : nullptr;
}

TNoiseDrift FlowDrift(const TFlowPath& path, const TFramePlace& place, bool loop) {
  TNoiseDrift drift;
  // An open path is a straight line: Distance 2, DirectionX 0.5 and Position 0.5 give Z = 1 and X
  // = 0.5.
  if (!loop) {
    drift.Z = path.Distance * place.Position;
    drift.X = path.DirectionX * drift.Z;
    drift.Y = path.DirectionY * drift.Z;
    return drift;
  }
  // A loop follows a circle through the origin whose circumference is Distance when the direction
  // has length 1. It uses Phase rather than Position because the circle closes by itself. With
  // radius 1, phase 0.25 gives Z = 1 and aside = 1, and phase 0.5 gives Z = 0 and aside = 2.
  const double radius = path.Distance / (2 * std::numbers::pi);
  const double angle = 2 * std::numbers::pi * place.Phase;
  // With no direction the sideways part would vanish and the circle would shrink to a swing along
  // Z, so X takes that part instead.
  const bool across = path.DirectionX != 0 || path.DirectionY != 0;
  const double aside = radius * (1 - std::cos(angle));
  drift.Z = radius * std::sin(angle);
  drift.X = (across ? path.DirectionX : 1.0) * aside;
  drift.Y = (across ? path.DirectionY : 0.0) * aside;
  return drift;
}

std::unique_ptr<TFrameSource> MakeSweepFrames(const TGenotype& genotype, int innovationID,
                                              double from, double to, const TNoise& noise,
                                              const TRenderOptions& options) {
  // An infinite end would spoil even the frame at the other end, since 0 x infinity is not a
  // number.
  if (!std::isfinite(from) || !std::isfinite(to))
    throw EAnimationError("The weights of a sweep must be finite numbers");
  return std::make_unique<TSweepFrames>(genotype, innovationID, from, to, noise, options);
}

std::unique_ptr<TFrameSource> MakeFlowFrames(const TGenotype& genotype, const TFlowPath& path,
                                             bool loop, const TNoise& noise,
                                             const TRenderOptions& options) {
  if (!std::isfinite(path.Distance) || !std::isfinite(path.DirectionX) ||
      !std::isfinite(path.DirectionY))
    throw EAnimationError("The path of a flow must be finite numbers");
  return std::make_unique<TFlowFrames>(genotype, path, loop, noise, options);
}
