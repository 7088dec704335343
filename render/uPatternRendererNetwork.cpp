// The flat network of the fast renderer. The batch kernel runs every node for
// all lanes of a batch with loops the compiler vectorises; its transfer
// functions use a double-precision exp of its own, which differs from the
// engine's extended-precision results only far below what shows in a byte
// (CertainChannelByte catches the rest).
#include "uPatternRendererNetwork.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <unordered_map>

#include "uVectorClones.h"

namespace render_detail {

namespace {

constexpr int Lanes = BatchLanes;
constexpr double SigmoidSlope = -4.924273;
constexpr double GaussianScale = 2.5;
// Whatever the inputs, no sum can overflow while weights and fed values stay
// below these, so every value stays finite as in the engine.
constexpr double MaxCompiledWeight = 1e100;
constexpr double MaxCompiledInput = 1e30;
constexpr float MaxNoiseModifier = 1e30f;
// How far a fast output may be from the extended-precision one. Over 25
// million evaluations of random networks (weights up to +-8, up to 15 hidden
// nodes) the largest difference was 2e-11, most are below 1e-15; a lane
// this close to a change of byte is evaluated again exactly.
constexpr double OutputTolerance = 1e-10;

// exp(x) for x <= 0 within a few units in the last place, branch-free so
// that it vectorises. Below -60 both transfer functions saturate to exactly
// +-1 in double and in extended precision alike, so clamping there changes
// nothing.
[[gnu::always_inline]] inline double VectorExpOfNegative(double x) {
  constexpr double Log2e = 1.4426950408889634;
  constexpr double Ln2High = 6.93147180369123816490e-01;  // 32 significant bits
  constexpr double Ln2Low = 1.90821492927058770002e-10;
  constexpr double Shifter = 0x1.8p52;  // adding it rounds to an integer
  x = x < -60.0 ? -60.0 : x;
  const double shifted = x * Log2e + Shifter;
  const double k = shifted - Shifter;
  const double r = (x - k * Ln2High) - k * Ln2Low;
  // exp(r) = 1 + r + r^2 q(r) on |r| <= 0.35, q a near-minimax polynomial
  // (Chebyshev fit) of degree 9 with an error below 2e-17, evaluated in
  // pairs so that the multiplications do not wait on each other.
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  const double q01 = 0x1.0000000000001p-1 + r * 0x1.5555555555556p-3;
  const double q23 = 0x1.5555555553b72p-5 + r * 0x1.111111111091ap-7;
  const double q45 = 0x1.6c16c1794bd5cp-10 + r * 0x1.a01a01a83a3a3p-13;
  const double q67 = 0x1.a019b62aaa671p-16 + r * 0x1.71de0be80e7e8p-19;
  const double q89 = 0x1.2894eb03786e2p-22 + r * 0x1.af3cd7b3560d9p-26;
  const double q = (q01 + r2 * q23) + r4 * (q45 + r2 * q67) + r8 * q89;
  const double p = 1.0 + (r + r2 * q);
  const std::uint64_t exponent =
      (std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(Shifter) + 1023) << 52;
  return p * std::bit_cast<double>(exponent);
}

// 2 / (1 + exp(-k s)) - 1 rewritten as sign(s) (1 - t) / (1 + t) with
// t = exp(-k |s|), so that exp only sees x <= 0.
[[gnu::always_inline]] inline void ApplyTransfer(TTransfer transfer, const double* __restrict sum,
                                                 double* __restrict out) {
  if (transfer == TTransfer::Sigmoid) {
    for (int l = 0; l < Lanes; ++l) {
      const double t = VectorExpOfNegative(SigmoidSlope * std::fabs(sum[l]));
      out[l] = std::copysign((1.0 - t) / (1.0 + t), sum[l]);
    }
  } else {
    for (int l = 0; l < Lanes; ++l) {
      const double scaled = GaussianScale * sum[l];
      out[l] = 2.0 * VectorExpOfNegative(-(scaled * scaled)) - 1.0;
    }
  }
}

struct TBatchRows {
  double* Values;
  double* DelayLines;
  int* DelayHeads;
  double* Sum;
  double* Output;
};

// One pass over the nodes, in place like Iterate: a node sees the new values
// of the nodes before it and the previous pass's values of itself and later
// nodes. A delay line is a ring whose head, the oldest value, is shared by
// all lanes.
[[gnu::always_inline]] inline void RunPass(const TCompiledNetwork& network, int pass,
                                           const TBatchRows& rows) {
  double* __restrict sum = rows.Sum;
  const TCompiledLink* links = network.Links.data();
  for (const TCompiledNode& node : network.Nodes) {
    if (pass >= node.SettledPass) continue;
    if (node.LinkCount == 0)
      for (int l = 0; l < Lanes; ++l) sum[l] = 0;
    for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
      const TCompiledLink& link = links[i];
      const double* __restrict tail =
          rows.Values + static_cast<std::ptrdiff_t>(link.TailSlot) * Lanes;
      const double weight = link.Weight;
      // The engine's sum starts at 0, and 0 + v is v for every value the
      // transfer functions can tell apart (a -0 only becomes +0).
      const bool first = i == node.FirstLink;
      if (link.Delay == 0) {
        if (first)
          for (int l = 0; l < Lanes; ++l) sum[l] = tail[l] * weight;
        else
          for (int l = 0; l < Lanes; ++l) sum[l] += tail[l] * weight;
        continue;
      }
      int& head = rows.DelayHeads[i];
      double* __restrict line =
          rows.DelayLines + static_cast<std::ptrdiff_t>(link.DelayRow + head) * Lanes;
      for (int l = 0; l < Lanes; ++l) {
        const double oldest = line[l];
        line[l] = tail[l] * weight;
        sum[l] = first ? oldest : sum[l] + oldest;
      }
      head = head == link.Delay ? 0 : head + 1;
    }
    ApplyTransfer(node.Transfer, sum, rows.Values + static_cast<std::ptrdiff_t>(node.Slot) * Lanes);
  }
}

VISARO_VECTOR_CLONES
void EvaluateBatchRows(const TCompiledNetwork& network, const TBatchRows& rows) {
  const std::ptrdiff_t computedRows = network.SlotCount - network.InputCount;
  double* computed = rows.Values + static_cast<std::ptrdiff_t>(network.InputCount) * Lanes;
  // fill_n, not memset: a network without links or delays has no buffers
  // for them, and memset must not be given a null pointer even for 0 bytes.
  std::fill_n(computed, computedRows * Lanes, 0.0);
  std::fill_n(rows.DelayLines, static_cast<std::ptrdiff_t>(network.DelayRowCount) * Lanes, 0.0);
  std::fill_n(rows.DelayHeads, network.Links.size(), 0);
  const double* outputRow = rows.Values + static_cast<std::ptrdiff_t>(network.OutputSlot) * Lanes;

  for (int pass = 0; pass < network.PassCount; ++pass) RunPass(network, pass, rows);
  for (int l = 0; l < Lanes; ++l) rows.Output[l] = outputRow[l];
}

int ResolvePassCount(const TGenotype& genotype, const TNEATPopulation& population) {
  const int setting = population.ActivationIterations;
  if (setting == 0) return genotype.PassesFromDepth();
  if (setting == -1) return 20;
  return setting;
}

std::optional<TTransfer> CompiledTransfer(const TNode& node) {
  if (typeid(node) != typeid(TNode) || node.TransferFunction == nullptr) return std::nullopt;
  const std::type_info& type = typeid(*node.TransferFunction);
  if (type == typeid(TTransferFunctionSigmoid)) return TTransfer::Sigmoid;
  if (type == typeid(TTransferFunctionGaussian)) return TTransfer::Gaussian;
  return std::nullopt;
}

// Whether input Index keeps the value it had before the render.
bool IsUnfedInput(int index, int inputCount, const TRenderOptions& options) {
  if (index < FedInputCount(options)) return false;
  return !(options.UseColor && index >= inputCount - 3);
}

// Fills SettledPass. A link delivers what its tail held when the head read
// it: this pass's value for a tail computed earlier in the pass, the last
// pass's otherwise (the head itself included), and with a delay d > 0 that
// value from d + 1 passes before (zeros until then). So a node settles once
// every link delivers a settled value; inputs are settled from the start.
void FindSettledPasses(TCompiledNetwork& network) {
  constexpr int Never = std::numeric_limits<int>::max() / 4;
  std::vector<int> nodeOfSlot(static_cast<std::size_t>(network.SlotCount), -1);
  for (std::size_t i = 0; i < network.Nodes.size(); ++i)
    nodeOfSlot[static_cast<std::size_t>(network.Nodes[i].Slot)] = static_cast<int>(i);
  for (TCompiledNode& node : network.Nodes) node.SettledPass = Never;

  // Settled passes only ever decrease, and each round settles at least one
  // more node or ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t head = 0; head < network.Nodes.size(); ++head) {
      TCompiledNode& node = network.Nodes[head];
      int settled = 1;
      for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
        const TCompiledLink& link = network.Links[static_cast<std::size_t>(i)];
        const int tail = nodeOfSlot[static_cast<std::size_t>(link.TailSlot)];
        // Passes count from 1 here; an input reads the same from pass 1 on.
        int readSettled = 1;
        if (tail >= 0) {
          const int tailSettled = network.Nodes[static_cast<std::size_t>(tail)].SettledPass;
          readSettled = tail < static_cast<int>(head) ? tailSettled : tailSettled + 1;
        }
        const int lag = link.Delay == 0 ? 0 : link.Delay + 1;
        settled = std::max(settled, std::min(Never, readSettled + lag));
      }
      if (settled < node.SettledPass) {
        node.SettledPass = settled;
        changed = true;
      }
    }
  }
}

bool NetworkStillMatchesGenes(const TGenotype& genotype) {
  return genotype.NodeEvaluationList.Items() == genotype.NodeList.Items();
}

}  // namespace

std::optional<TCompiledNetwork> CompileNetwork(const TGenotype& genotype,
                                               const TRenderFrame& frame) {
  const TRenderOptions& options = frame.Options;
  if (genotype.NEATPopulation == nullptr || !genotype.PhenotypePrepared) return std::nullopt;
  const TNEATPopulation& population = *genotype.NEATPopulation;
  if (population.GenotypeIterationEvent) return std::nullopt;
  if (!NetworkStillMatchesGenes(genotype) || genotype.OutputNodes.Empty()) return std::nullopt;
  if (options.PerlinNoise && !(std::fabs(frame.NoiseModifier) <= MaxNoiseModifier))
    return std::nullopt;

  TCompiledNetwork network;
  network.InputCount = genotype.InputNodes.Count();
  if (network.InputCount < FedInputCount(options) || (options.UseColor && network.InputCount < 3))
    return std::nullopt;
  network.PassCount = ResolvePassCount(genotype, population);
  network.Relaxation = population.ActivationIterations == -1;
  if (network.PassCount < 1) return std::nullopt;

  std::unordered_map<const TNode*, int> slots;
  for (int i = 0; i < network.InputCount; ++i) {
    const TNode* input = genotype.InputNodes[i];
    if (!input->IsInput || !slots.emplace(input, i).second) return std::nullopt;
    if (IsUnfedInput(i, network.InputCount, options)) {
      if (!(std::fabs(input->Value) <= MaxCompiledInput)) return std::nullopt;
      if (input->OldValue != input->Value) network.InputsNeverRelaxed = true;
    }
    network.InitialInputs.push_back(input->Value);
  }
  int nextSlot = network.InputCount;
  for (const TNode* node : genotype.NodeEvaluationList) {
    if (node->IsInput) {
      if (!slots.contains(node)) return std::nullopt;
      continue;
    }
    slots.emplace(node, nextSlot++);
  }
  network.SlotCount = nextSlot;

  for (const TNode* node : genotype.NodeEvaluationList) {
    if (node->IsInput) continue;
    const std::optional<TTransfer> transfer = CompiledTransfer(*node);
    if (!transfer) return std::nullopt;
    TCompiledNode compiled;
    compiled.Slot = slots.at(node);
    compiled.Transfer = *transfer;
    compiled.FirstLink = static_cast<int>(network.Links.size());
    for (const TConnect* connect : node->IncomingConnects) {
      const auto tail = slots.find(connect->TailNode);
      if (!connect->Enabled || tail == slots.end()) return std::nullopt;
      if (connect->Delay < 0 || connect->Delay > TConnect::MaxDelay) return std::nullopt;
      if (!(std::fabs(connect->Weight) <= MaxCompiledWeight)) return std::nullopt;
      TCompiledLink link;
      link.TailSlot = tail->second;
      link.Weight = connect->Weight;
      link.Delay = connect->Delay;
      link.DelayRow = network.DelayRowCount;
      if (link.Delay > 0) network.DelayRowCount += link.Delay + 1;
      network.Links.push_back(link);
    }
    compiled.LinkCount = static_cast<int>(network.Links.size()) - compiled.FirstLink;
    network.Nodes.push_back(compiled);
  }

  const auto output = slots.find(genotype.OutputNodes[0]);
  if (output == slots.end()) return std::nullopt;
  network.OutputSlot = output->second;
  FindSettledPasses(network);
  return network;
}

TNetworkBatch::TNetworkBatch(const TCompiledNetwork& network)
    : FNetwork(network),
      FDelayHeads(network.Links.size()),
      FLaneValues(static_cast<std::size_t>(network.SlotCount)),
      FLaneOldValues(static_cast<std::size_t>(network.SlotCount)),
      FLaneDelayLines(static_cast<std::size_t>(network.DelayRowCount)) {
  const std::size_t rows = static_cast<std::size_t>(network.SlotCount) +
                           static_cast<std::size_t>(network.DelayRowCount) + 2;
  // One spare row leaves room to align the first row to a cache line.
  FStorage = std::make_unique<double[]>((rows + 1) * Lanes);
  double* aligned = FStorage.get();
  while (reinterpret_cast<std::uintptr_t>(aligned) % 64 != 0) ++aligned;
  FValues = aligned;
  FDelayLines = FValues + static_cast<std::ptrdiff_t>(network.SlotCount) * Lanes;
  FSum = FDelayLines + static_cast<std::ptrdiff_t>(network.DelayRowCount) * Lanes;
  FOutput = FSum + Lanes;
  for (int i = 0; i < network.InputCount; ++i) {
    double* row = Row(i);
    for (int l = 0; l < Lanes; ++l) row[l] = network.InitialInputs[static_cast<std::size_t>(i)];
  }
}

void TNetworkBatch::Evaluate() {
  EvaluateBatchRows(FNetwork, TBatchRows{FValues, FDelayLines, FDelayHeads.data(), FSum, FOutput});
}

double TNetworkBatch::EvaluateLaneExactly(int lane) {
  const TCompiledNetwork& network = FNetwork;
  double* values = FLaneValues.data();
  for (int i = 0; i < network.InputCount; ++i) values[i] = Row(i)[lane];
  std::fill(values + network.InputCount, values + network.SlotCount, 0.0);
  std::fill(FLaneOldValues.begin(), FLaneOldValues.end(), 0.0);
  std::fill(FLaneDelayLines.begin(), FLaneDelayLines.end(), 0.0);
  std::fill(FDelayHeads.begin(), FDelayHeads.end(), 0);

  for (int pass = 0; pass < network.PassCount; ++pass) {
    for (const TCompiledNode& node : network.Nodes) {
      if (pass >= node.SettledPass) continue;
      double sum = 0;
      for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
        const TCompiledLink& link = network.Links[static_cast<std::size_t>(i)];
        const double value = values[link.TailSlot] * link.Weight;
        if (link.Delay == 0) {
          sum += value;
          continue;
        }
        int& head = FDelayHeads[static_cast<std::size_t>(i)];
        double& oldest = FLaneDelayLines[static_cast<std::size_t>(link.DelayRow + head)];
        sum += oldest;
        oldest = value;
        head = head == link.Delay ? 0 : head + 1;
      }
      values[node.Slot] = node.Transfer == TTransfer::Sigmoid
                              ? TTransferFunctionSigmoid::Evaluate(sum)
                              : TTransferFunctionGaussian::Evaluate(sum);
    }
    if (network.Relaxation && !network.InputsNeverRelaxed &&
        std::equal(values + network.InputCount, values + network.SlotCount,
                   FLaneOldValues.begin() + network.InputCount))
      break;
    std::copy(values + network.InputCount, values + network.SlotCount,
              FLaneOldValues.begin() + network.InputCount);
  }
  return values[network.OutputSlot];
}

int CertainChannelByte(double output) {
  const float low = static_cast<float>(output - OutputTolerance);
  const float high = static_cast<float>(output + OutputTolerance);
  if (low == high) return ChannelByte(output);
  // Past +-1 the fold turns, so the ends of the range say nothing about
  // the values between them.
  if (!(low >= -1.0f && high <= 1.0f)) return -1;
  const int byte = ChannelByte(low);
  return byte == ChannelByte(high) ? byte : -1;
}

VISARO_VECTOR_CLONES
void CertainChannelBytes(const double* outputs, int* bytes) {
  for (int l = 0; l < Lanes; ++l) {
    const float low = static_cast<float>(outputs[l] - OutputTolerance);
    const float high = static_cast<float>(outputs[l] + OutputTolerance);
    // Within [-1, 1] the fold is the magnitude.
    const int lowByte = static_cast<int>(static_cast<double>(std::fabs(low)) * 255.0);
    const int highByte = static_cast<int>(static_cast<double>(std::fabs(high)) * 255.0);
    const bool certain = low >= -1.0f && high <= 1.0f && (low == high || lowByte == highByte);
    bytes[l] = certain ? lowByte : -1;
  }
}

}  // namespace render_detail
