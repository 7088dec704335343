// The flat network of the fast renderer. Its batch kernel (uRenderKernels.h)
// runs every node for all lanes of a batch; its transfer functions use a
// double-precision exp of its own, which differs from the engine's
// extended-precision results only far below what shows in a byte
// (CertainChannelByte catches the rest).
#include "uPatternRendererNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <unordered_map>

namespace render_detail {

namespace {

// Whatever the inputs, no sum can overflow while weights and fed values stay
// below these, so every value stays finite as in the engine.
constexpr double MaxCompiledWeight = 1e100;
constexpr double MaxCompiledInput = 1e30;
constexpr float MaxNoiseModifier = 1e30f;

int ResolvePassCount(const TGenotype& genotype, const TNEATPopulation& population) {
  if (genotype.SinglePass) return 1;
  const int setting = population.ActivationIterations;
  if (setting == 0) return genotype.PassesFromDepth();
  if (setting == -1) return 20;
  return setting;
}

static_assert(StepHalfWidth == TTransferFunctionStep::HalfWidth);

std::optional<TTransfer> CompiledTransfer(const TNode& node) {
  if (typeid(node) != typeid(TNode) || node.TransferFunction == nullptr) return std::nullopt;
  const std::type_info& type = typeid(*node.TransferFunction);
  if (type == typeid(TTransferFunctionSigmoid)) return TTransfer::Sigmoid;
  if (type == typeid(TTransferFunctionGaussian)) return TTransfer::Gaussian;
  if (type == typeid(TTransferFunctionSine)) return TTransfer::Sine;
  if (type == typeid(TTransferFunctionCosine)) return TTransfer::Cosine;
  if (type == typeid(TTransferFunctionLinear)) return TTransfer::Linear;
  if (type == typeid(TTransferFunctionAbsolute)) return TTransfer::Absolute;
  if (type == typeid(TTransferFunctionStep)) return TTransfer::Step;
  if (type == typeid(TTransferFunctionTriangle)) return TTransfer::Triangle;
  if (type == typeid(TTransferFunctionProduct)) {
    // A delayed link that a product of 0 never reaches keeps its line as it
    // was, which the kernel's shared lines cannot follow lane by lane.
    for (const TConnect* connect : node.IncomingConnects)
      if (connect->Delay != 0) return std::nullopt;
    return TTransfer::Product;
  }
  return std::nullopt;
}

// The engine's value of a node of this function from its sum (its product,
// for Product), in extended precision where the engine computes so.
double ExactTransfer(TTransfer transfer, double sum) {
  switch (transfer) {
    case TTransfer::Sigmoid:
      return TTransferFunctionSigmoid::Evaluate(sum);
    case TTransfer::Gaussian:
      return TTransferFunctionGaussian::Evaluate(sum);
    case TTransfer::Sine:
      return TTransferFunctionSine::Evaluate(sum);
    case TTransfer::Cosine:
      return TTransferFunctionCosine::Evaluate(sum);
    case TTransfer::Linear:
      return TTransferFunctionLinear::Evaluate(sum);
    case TTransfer::Absolute:
      return TTransferFunctionAbsolute::Evaluate(sum);
    case TTransfer::Step:
      return TTransferFunctionStep::Evaluate(sum);
    case TTransfer::Triangle:
      return TTransferFunctionTriangle::Evaluate(sum);
    case TTransfer::Product:
      return TTransferFunctionProduct::Evaluate(sum);
  }
  return sum;
}

// How much a node's value can move per unit of its sum.
double SlopeBound(TTransfer transfer) {
  switch (transfer) {
    case TTransfer::Sigmoid:
      return 2.5;  // |slope| / 2
    case TTransfer::Gaussian:
      return 4.3;  // 2 x 2.5 x sqrt(2 / e)
    case TTransfer::Sine:
    case TTransfer::Cosine:
      return 3.15;  // pi
    case TTransfer::Linear:
    case TTransfer::Absolute:
    case TTransfer::Product:
      return 1;
    case TTransfer::Step:
      return 1.5 / StepHalfWidth;
    case TTransfer::Triangle:
      return 2;
  }
  return 0;
}

// The largest magnitude of an input: what the render feeds (coordinates,
// distance, noise scaled by the modifier), or what it keeps.
double InputBound(const TCompiledNetwork& network, int input, const TRenderFrame& frame) {
  if (input >= FedInputCount(frame.Options))
    return std::max(1.0, std::fabs(network.InitialInputs[static_cast<std::size_t>(input)]));
  const double coordinates = 2.0 * (std::fabs(static_cast<double>(frame.Aspect)) + 2.0);
  return 4.0 * coordinates * std::max(1.0, std::fabs(static_cast<double>(frame.NoiseModifier)));
}

// OutputTolerance: each node's error bound pass by pass, as the kernel's
// passes run (errors only grow from pass to pass, so a delayed link's tail
// is bounded by its latest). Sigmoid and Gaussian add their own small error;
// every other function repeats the engine's operations, which round a
// changed input by a few units in the last place at most, and nothing where
// its inputs are the engine's.
// Nothing when a Product could reach the engine's limit, where its value
// jumps to 0: near it no error bound holds.
std::optional<double> OutputTolerance(const TCompiledNetwork& network, const TRenderFrame& frame) {
  const bool classic = std::all_of(network.Nodes.begin(), network.Nodes.end(), [](const auto& n) {
    return n.Transfer == TTransfer::Sigmoid || n.Transfer == TTransfer::Gaussian;
  });
  if (classic) return KernelOutputTolerance;
  constexpr double ApproximationError = 1e-14;
  constexpr double RoundingError = 1e-15;
  std::vector<double> error(static_cast<std::size_t>(network.SlotCount), 0.0);
  std::vector<double> bound(static_cast<std::size_t>(network.SlotCount), 1.0);
  for (int i = 0; i < network.InputCount; ++i)
    bound[static_cast<std::size_t>(i)] = InputBound(network, i, frame);
  auto linkOf = [&](int i) -> const TCompiledLink& {
    return network.Links[static_cast<std::size_t>(i)];
  };
  for (const TCompiledNode& node : network.Nodes) {
    if (node.Transfer != TTransfer::Product) continue;
    double largest = 1;
    for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i)
      largest *= std::max(
          1.0, std::fabs(linkOf(i).Weight) * bound[static_cast<std::size_t>(linkOf(i).TailSlot)]);
    if (!(largest < ProductLimit / 2)) return std::nullopt;
  }
  for (int pass = 0; pass < network.PassCount; ++pass) {
    for (const TCompiledNode& node : network.Nodes) {
      double spread = 0;
      for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
        const TCompiledLink& link = linkOf(i);
        double term = std::fabs(link.Weight) * error[static_cast<std::size_t>(link.TailSlot)];
        if (node.Transfer == TTransfer::Product)
          for (int j = node.FirstLink; j < node.FirstLink + node.LinkCount; ++j)
            if (j != i) {
              const auto tail = static_cast<std::size_t>(linkOf(j).TailSlot);
              term *= std::fabs(linkOf(j).Weight) * (bound[tail] + error[tail]);
            }
        spread += term;
      }
      const bool approximated =
          node.Transfer == TTransfer::Sigmoid || node.Transfer == TTransfer::Gaussian;
      const double own = approximated ? ApproximationError : spread > 0 ? RoundingError : 0.0;
      error[static_cast<std::size_t>(node.Slot)] =
          std::min(2.0, SlopeBound(node.Transfer) * spread + own);
    }
  }
  return std::max(KernelOutputTolerance, 2 * error[static_cast<std::size_t>(network.OutputSlot)]);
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

// In depth order the evaluation list holds the same nodes in another order.
bool NetworkStillMatchesGenes(const TGenotype& genotype) {
  const std::vector<TNode*>& evaluated = genotype.NodeEvaluationList.Items();
  const std::vector<TNode*>& genes = genotype.NodeList.Items();
  if (!genotype.SinglePass) return evaluated == genes;
  if (evaluated.size() != genes.size()) return false;
  std::vector<TNode*> sorted = evaluated;
  std::vector<TNode*> sortedGenes = genes;
  std::sort(sorted.begin(), sorted.end());
  std::sort(sortedGenes.begin(), sortedGenes.end());
  return sorted == sortedGenes;
}

bool IsColorSelector(int index, int inputCount, const TRenderOptions& options) {
  return options.UseColor && index >= inputCount - 3;
}

enum : unsigned { DependsOnBlock = 1, DependsOnColor = 2 };

// What each slot's value depends on: the block (coordinates and noise), the
// colour (the selectors), both or neither (the bias, inputs nobody feeds,
// and nodes reading only those), through any path of links.
std::vector<unsigned> Dependencies(const TCompiledNetwork& network, const TRenderOptions& options) {
  std::vector<unsigned> of(static_cast<std::size_t>(network.SlotCount), 0);
  const int fed = FedInputCount(options);
  for (int i = 0; i < network.InputCount; ++i) {
    if (IsColorSelector(i, network.InputCount, options))
      of[static_cast<std::size_t>(i)] = DependsOnColor;
    else if (i >= 1 && i < fed)
      of[static_cast<std::size_t>(i)] = DependsOnBlock;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const TCompiledNode& node : network.Nodes) {
      unsigned& dependencies = of[static_cast<std::size_t>(node.Slot)];
      for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
        const unsigned tail =
            of[static_cast<std::size_t>(network.Links[static_cast<std::size_t>(i)].TailSlot)];
        if ((dependencies | tail) != dependencies) {
          dependencies |= tail;
          changed = true;
        }
      }
    }
  }
  return of;
}

// The values of the nodes that do not depend on the block, pass by pass:
// the kernel itself computes them once, on a batch whose block inputs are
// all 0, exactly as it would in every lane of every batch.
void ComputeFixedValues(TCompiledNetwork& network) {
  if (network.Fixed.empty()) return;
  std::vector<TKernelNode> computedNodes = network.KernelNodes;
  for (TKernelNode& node : computedNodes) node.FixedValues = -1;
  const TKernelPlan plan{computedNodes.data(), static_cast<std::int32_t>(computedNodes.size()),
                         network.KernelLinks.data(), nullptr};
  TNetworkBatch probe(network);
  probe.Reset();
  for (int pass = 0; pass < network.PassCount; ++pass) {
    probe.RunPass(plan, pass);
    for (const TKernelNode& node : network.KernelNodes) {
      if (node.FixedValues < 0) continue;
      for (int color = 0; color < node.Copies; ++color)
        network.Fixed[static_cast<std::size_t>(node.FixedValues + pass * node.Copies + color)] =
            probe.Value(node.Row + color, 0);
    }
  }
}

// The rows of nodes whose reset value 0 is read in the first pass: by the
// node itself or by a node before it. Every other row is written before it
// is read.
template <class TCopiesOf>
std::vector<int> RowsReadBeforeWritten(const TCompiledNetwork& network,
                                       const std::vector<int>& rowOf, TCopiesOf copiesOf) {
  std::vector<bool> readBeforeWritten(static_cast<std::size_t>(network.SlotCount), false);
  std::vector<int> positionOf(static_cast<std::size_t>(network.SlotCount), -1);
  for (std::size_t n = 0; n < network.Nodes.size(); ++n)
    positionOf[static_cast<std::size_t>(network.Nodes[n].Slot)] = static_cast<int>(n);
  for (std::size_t n = 0; n < network.Nodes.size(); ++n) {
    const TCompiledNode& node = network.Nodes[n];
    for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
      const int tail = network.Links[static_cast<std::size_t>(i)].TailSlot;
      if (positionOf[static_cast<std::size_t>(tail)] >= static_cast<int>(n))
        readBeforeWritten[static_cast<std::size_t>(tail)] = true;
    }
  }
  std::vector<int> rows;
  for (int slot = network.InputCount; slot < network.SlotCount; ++slot)
    if (readBeforeWritten[static_cast<std::size_t>(slot)])
      for (int copy = 0; copy < copiesOf(slot); ++copy)
        rows.push_back(rowOf[static_cast<std::size_t>(slot)] + copy);
  return rows;
}

// Lays out the rows of a batch, slot by slot, a row per colour for values
// that depend on the colour, and marks the nodes the kernel can fill from
// Fixed.
void PlanKernel(TCompiledNetwork& network, const TRenderOptions& options) {
  const std::vector<unsigned> depends = Dependencies(network, options);
  network.ColorCount = ColorPassCount(options);
  auto copiesOf = [&](int slot) {
    return (depends[static_cast<std::size_t>(slot)] & DependsOnColor) != 0 ? network.ColorCount : 1;
  };
  std::vector<int> rowOf(static_cast<std::size_t>(network.SlotCount));
  int rows = 0;
  for (int slot = 0; slot < network.SlotCount; ++slot) {
    rowOf[static_cast<std::size_t>(slot)] = rows;
    rows += copiesOf(slot);
  }
  network.RowCount = rows;
  for (int i = 0; i < network.InputCount; ++i)
    network.Inputs.push_back({rowOf[static_cast<std::size_t>(i)], copiesOf(i)});
  for (int fed = 0; fed < FedInputCount(options); ++fed)
    network.FedRows.push_back(IsColorSelector(fed, network.InputCount, options)
                                  ? -1
                                  : rowOf[static_cast<std::size_t>(fed)]);

  int fixed = 0;
  for (const TCompiledNode& node : network.Nodes) {
    TKernelNode kernelNode{};
    kernelNode.Row = rowOf[static_cast<std::size_t>(node.Slot)];
    kernelNode.Copies = copiesOf(node.Slot);
    kernelNode.FirstLink = node.FirstLink;
    kernelNode.LinkCount = node.LinkCount;
    kernelNode.SettledPass = node.SettledPass;
    kernelNode.FixedValues = -1;
    kernelNode.Transfer = node.Transfer;
    if ((depends[static_cast<std::size_t>(node.Slot)] & DependsOnBlock) == 0) {
      kernelNode.FixedValues = fixed;
      fixed += network.PassCount * kernelNode.Copies;
    }
    for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
      const TCompiledLink& link = network.Links[static_cast<std::size_t>(i)];
      TKernelLink kernelLink{};
      kernelLink.TailRow = rowOf[static_cast<std::size_t>(link.TailSlot)];
      kernelLink.TailColorStride = copiesOf(link.TailSlot) > 1 ? 1 : 0;
      kernelLink.Delay = link.Delay;
      kernelLink.DelayRow = network.KernelDelayRowCount;
      kernelLink.Weight = link.Weight;
      if (link.Delay > 0) network.KernelDelayRowCount += (link.Delay + 1) * kernelNode.Copies;
      network.KernelLinks.push_back(kernelLink);
    }
    network.KernelNodes.push_back(kernelNode);
  }
  network.OutputRow = rowOf[static_cast<std::size_t>(network.OutputSlot)];
  network.OutputColorStride = copiesOf(network.OutputSlot) > 1 ? 1 : 0;

  network.ZeroRows = RowsReadBeforeWritten(network, rowOf, copiesOf);
  network.Fixed.assign(static_cast<std::size_t>(fixed), 0.0);
  if (!network.Relaxation) ComputeFixedValues(network);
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
  network.Relaxation = !genotype.SinglePass && population.ActivationIterations == -1;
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
  const std::optional<double> tolerance = OutputTolerance(network, frame);
  if (!tolerance) return std::nullopt;
  network.OutputTolerance = *tolerance;
  FindSettledPasses(network);
  PlanKernel(network, options);
  return network;
}

void TNetworkBatch::Prepare(const TCompiledNetwork& network) {
  FNetwork = &network;
  FKernels = &ActiveKernels();
  FPlan =
      TKernelPlan{network.KernelNodes.data(), static_cast<std::int32_t>(network.KernelNodes.size()),
                  network.KernelLinks.data(), network.Fixed.data()};
  FDelayHeads.assign(network.KernelLinks.size(), 0);
  FLaneValues.resize(static_cast<std::size_t>(network.SlotCount));
  FLaneOldValues.resize(static_cast<std::size_t>(network.SlotCount));
  FLaneDelayLines.resize(static_cast<std::size_t>(network.DelayRowCount));
  FLaneDelayHeads.resize(network.Links.size());
  const std::size_t rows = static_cast<std::size_t>(network.RowCount) +
                           static_cast<std::size_t>(network.KernelDelayRowCount);
  // Room to align the first row to a cache line.
  FStorage.assign(rows * BatchLanes + 8, 0.0);
  double* aligned = FStorage.data();
  while (reinterpret_cast<std::uintptr_t>(aligned) % 64 != 0) ++aligned;
  FValues = aligned;
  FDelayLines = FValues + static_cast<std::ptrdiff_t>(network.RowCount) * BatchLanes;
  for (int i = 0; i < network.InputCount; ++i) {
    const TInputRows& input = network.Inputs[static_cast<std::size_t>(i)];
    // Only colour selectors have a row per colour.
    for (int color = 0; color < input.Copies; ++color)
      std::fill_n(Row(input.Row + color), BatchLanes,
                  input.Copies > 1
                      ? ColorSelectors[static_cast<std::size_t>(color)]
                                      [static_cast<std::size_t>(network.InputCount - 1 - i)]
                      : network.InitialInputs[static_cast<std::size_t>(i)]);
  }
  if (double* bias = FedRow(0)) std::fill_n(bias, BatchLanes, 1.0);
}

double* TNetworkBatch::FedRow(int fed) {
  const int row = FNetwork->FedRows[static_cast<std::size_t>(fed)];
  return row < 0 ? nullptr : Row(row);
}

void TNetworkBatch::Reset() {
  FKernels->ClearRows(FValues, FNetwork->ZeroRows.data(),
                      static_cast<int>(FNetwork->ZeroRows.size()));
  // fill_n, not memset: a network without delays has no rows for them, and
  // memset must not be given a null pointer even for 0 bytes.
  std::fill_n(FDelayLines, static_cast<std::ptrdiff_t>(FNetwork->KernelDelayRowCount) * BatchLanes,
              0.0);
  std::fill(FDelayHeads.begin(), FDelayHeads.end(), 0);
}

void TNetworkBatch::RunPass(const TKernelPlan& plan, int pass) {
  FKernels->RunPass(plan, TKernelRows{FValues, FDelayLines, FDelayHeads.data()}, pass);
}

void TNetworkBatch::Evaluate() {
  Reset();
  const TKernelRows rows{FValues, FDelayLines, FDelayHeads.data()};
  for (int pass = 0; pass < FNetwork->PassCount; ++pass) FKernels->RunPass(FPlan, rows, pass);
}

const double* TNetworkBatch::Output(int color) const {
  return Row(FNetwork->OutputRow + color * FNetwork->OutputColorStride);
}

double TNetworkBatch::EvaluateLaneExactly(int lane, int color) {
  const TCompiledNetwork& network = *FNetwork;
  double* values = FLaneValues.data();
  for (int i = 0; i < network.InputCount; ++i) {
    const TInputRows& input = network.Inputs[static_cast<std::size_t>(i)];
    values[i] = Row(input.Row + (input.Copies > 1 ? color : 0))[lane];
  }
  std::fill(values + network.InputCount, values + network.SlotCount, 0.0);
  std::fill(FLaneOldValues.begin(), FLaneOldValues.end(), 0.0);
  std::fill(FLaneDelayLines.begin(), FLaneDelayLines.end(), 0.0);
  std::fill(FLaneDelayHeads.begin(), FLaneDelayHeads.end(), 0);

  for (int pass = 0; pass < network.PassCount; ++pass) {
    for (const TCompiledNode& node : network.Nodes) {
      if (pass >= node.SettledPass) continue;
      if (node.Transfer == TTransfer::Product) {
        // GetMul's steps; Product nodes have no delayed links.
        double product = 1.0;
        for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
          const TCompiledLink& link = network.Links[static_cast<std::size_t>(i)];
          product = values[link.TailSlot] * link.Weight * product;
          if (std::fabs(product) > ProductLimit) product = 0;
          if (product == 0) break;
        }
        values[node.Slot] = ExactTransfer(node.Transfer, product);
        continue;
      }
      double sum = 0;
      for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
        const TCompiledLink& link = network.Links[static_cast<std::size_t>(i)];
        const double value = values[link.TailSlot] * link.Weight;
        if (link.Delay == 0) {
          sum += value;
          continue;
        }
        int& head = FLaneDelayHeads[static_cast<std::size_t>(i)];
        double& oldest = FLaneDelayLines[static_cast<std::size_t>(link.DelayRow + head)];
        sum += oldest;
        oldest = value;
        head = head == link.Delay ? 0 : head + 1;
      }
      values[node.Slot] = ExactTransfer(node.Transfer, sum);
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

int CertainChannelByte(double output, double tolerance) {
  const float low = static_cast<float>(output - tolerance);
  const float high = static_cast<float>(output + tolerance);
  if (low == high) return ChannelByte(output);
  // Past +-1 the fold turns, so the ends of the range say nothing about
  // the values between them.
  if (!(low >= -1.0f && high <= 1.0f)) return -1;
  const int byte = ChannelByte(low);
  // An interval across 0 holds byte 0 (the fold is the magnitude there).
  if (low < 0.0f && high > 0.0f && byte != 0) return -1;
  return byte == ChannelByte(high) ? byte : -1;
}

void CertainChannelBytes(const double* outputs, int* bytes) {
  ActiveKernels().CertainChannelBytes(outputs, bytes);
}

}  // namespace render_detail
