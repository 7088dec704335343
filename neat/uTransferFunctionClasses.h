// Transfer functions: named, shared activation functions of the nodes, and
// the process-wide registry that owns them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TNode;

class TTransferFunction {
 public:
  virtual ~TTransferFunction() = default;

  std::string Name;

  // The node's new value.
  virtual double CalculateValue(TNode& node);
  // Sum of what the node's incoming links transmit.
  static double GetSum(TNode& node);
  // Product of what the node's incoming links transmit, 0 once it leaves +-1e9.
  static double GetMul(TNode& node);

 protected:
  // The class name reported when a derived class forgets CalculateValue.
  virtual const char* ClassName() const { return "TTransferFunction"; }
};

class TTransferFunctionSigmoid : public TTransferFunction {
 public:
  double CalculateValue(TNode& node) override;
  // 2 / (1 + exp(-4.924273 x sum)) - 1, in extended precision.
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionSigmoid"; }
};

class TTransferFunctionGaussian : public TTransferFunction {
 public:
  double CalculateValue(TNode& node) override;
  // 2 x exp(-(2.5 x sum)^2) - 1, in extended precision.
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionGaussian"; }
};

// The building blocks beyond Sigmoid and Gaussian. Each maps the sum S of
// its incoming links (the product, for Product) into [-1, 1], in double.
// Sine and Cosine have period 2 in S: a link of weight up to 3 from a
// coordinate in [-1, 1] draws at most three periods across the image.
//
// A function of the sum: the derived class gives Evaluate(sum).
template <class TFormula>
class TSumTransferFunction : public TTransferFunction {
 public:
  double CalculateValue(TNode& node) override { return TFormula::Evaluate(GetSum(node)); }
};

class TTransferFunctionSine : public TSumTransferFunction<TTransferFunctionSine> {
 public:
  // sin(pi x S), with S first reduced to one period exactly (fmod(S, 2)),
  // so that a huge sum still gives a number.
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionSine"; }
};

class TTransferFunctionCosine : public TSumTransferFunction<TTransferFunctionCosine> {
 public:
  // cos(pi x S), with S reduced as for Sine.
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionCosine"; }
};

class TTransferFunctionLinear : public TSumTransferFunction<TTransferFunctionLinear> {
 public:
  // S clamped to [-1, 1].
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionLinear"; }
};

class TTransferFunctionAbsolute : public TSumTransferFunction<TTransferFunctionAbsolute> {
 public:
  // |S| clamped to [0, 1].
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionAbsolute"; }
};

class TTransferFunctionStep : public TSumTransferFunction<TTransferFunctionStep> {
 public:
  // Half the width of the rise from -1 to 1, centred on S = 0.
  static constexpr double HalfWidth = 0.1;
  // -1 below -HalfWidth, 1 above HalfWidth, and a smoothstep 3u^2 - 2u^3
  // between (u = (S + HalfWidth) / (2 x HalfWidth)), so an edge stays a few
  // pixels wide rather than a jump.
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionStep"; }
};

class TTransferFunctionTriangle : public TSumTransferFunction<TTransferFunctionTriangle> {
 public:
  // The straight-line wave through the points of sin(pi x S) at its zeros
  // and peaks: period 2, 0 at S = 0, 1 at S = 1/2, -1 at S = -1/2.
  static double Evaluate(double sum);

 protected:
  const char* ClassName() const override { return "TTransferFunctionTriangle"; }
};

class TTransferFunctionProduct : public TTransferFunction {
 public:
  double CalculateValue(TNode& node) override;
  // GetMul clamped to [-1, 1]; a node without incoming links gives 1.
  static double Evaluate(double product);

 protected:
  const char* ClassName() const override { return "TTransferFunctionProduct"; }
};

// The registry: (name, instance) in registration order. It owns its
// instances for the rest of the process.
class TTransferFunctionList {
 public:
  int Count() const { return static_cast<int>(FEntries.size()); }
  TTransferFunction* operator[](int index) const;
  // The entry whose name equals Name ignoring letter case, or none.
  TTransferFunction* FindByName(const std::string& name) const;
  void Append(std::unique_ptr<TTransferFunction> function) {
    FEntries.push_back(std::move(function));
  }

 private:
  std::vector<std::unique_ptr<TTransferFunction>> FEntries;
};

// Created on the first registration; none before.
extern std::unique_ptr<TTransferFunctionList> TransferFunctionList;

// Registers Function under Name; the category is accepted and not stored.
void RegisterTransferFunction(const std::string& category, const std::string& name,
                              std::unique_ptr<TTransferFunction> function);

// Registers "Gaussian" once; a host that starts more than once may call it again.
void RegisterGaussianTransferFunction();

// The names of every transfer function the program knows, in the fixed order
// of the registry: a packed genotype stores a function by this position, so
// new functions only ever go at the end.
inline constexpr const char* TransferFunctionNames[] = {
    "Sigmoid", "Gaussian", "Sine", "Cosine", "Linear", "Absolute", "Step", "Triangle", "Product"};
inline constexpr int TransferFunctionNameCount =
    static_cast<int>(sizeof(TransferFunctionNames) / sizeof(TransferFunctionNames[0]));

// Registers every function of TransferFunctionNames that is not registered
// yet, in that order; every host that draws or reads images calls it, so that
// each of them knows the same functions at the same places. It may be called
// again. Fails when another function holds one of their places.
void RegisterAllTransferFunctions();

// Which functions new and mutated nodes draw from: a set of places in the
// registry. The draw is uniform over the chosen places that are registered,
// in registry order, so Classic (Sigmoid and Gaussian, the default) draws
// exactly as a registry of those two alone. Only the draw follows the
// choice: a network stored with any registered function reads and draws
// whatever the choice.
class TTransferFunctionChoice {
 public:
  // Sigmoid and Gaussian.
  static TTransferFunctionChoice Classic();
  // Every function of TransferFunctionNames.
  static TTransferFunctionChoice All();
  // The functions of these names, letter case ignored. An empty list or a
  // name that is not one of TransferFunctionNames is an EConvertError that
  // names it.
  static TTransferFunctionChoice Named(const std::vector<std::string>& names);

  bool Contains(int position) const;
  // The chosen names in registry order.
  std::vector<std::string> Names() const;
  // A uniformly drawn chosen function: one draw of Random(n), n the chosen
  // functions registered. Fails as GetRandomTransferFunction does.
  TTransferFunction* Draw() const;
  bool operator==(const TTransferFunctionChoice&) const = default;

 private:
  explicit TTransferFunctionChoice(unsigned positions) : FPositions(positions) {}
  // Bit i: place i of the registry.
  unsigned FPositions;
};
