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

// The registry: (name, instance) in registration order. It owns its
// instances for the rest of the process.
class TTransferFunctionList {
 public:
  int Count() const { return static_cast<int>(FEntries.size()); }
  TTransferFunction* operator[](int index) const;
  // The entry whose name equals Name ignoring letter case, or none.
  TTransferFunction* FindByName(const std::string& name) const;
  void Append(std::unique_ptr<TTransferFunction> function) { FEntries.push_back(std::move(function)); }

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
