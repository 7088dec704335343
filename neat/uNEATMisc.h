// Errors of the engine and the sorted reference list that holds nodes and links.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// An internal consistency check failed. Carries the fixed message and the
// name of the unit that raised it; what() shows both.
class EAssertionFailed : public std::runtime_error {
 public:
  EAssertionFailed(std::string message, std::string unitName);
  const std::string& Message() const { return FMessage; }
  const std::string& UnitName() const { return FUnitName; }

 private:
  std::string FMessage;
  std::string FUnitName;
};

// A request the user can put right, refused by a check of the engine (a
// generation without a single fit genotype). Windows show the message alone,
// as information: it is no fault of the program.
class EUserSlip : public EAssertionFailed {
 public:
  using EAssertionFailed::EAssertionFailed;
};

// A list was indexed out of range or refused an item.
class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text could not be converted to a number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unwinds an operation without a message (the application is terminating).
// Top-level handlers swallow it silently.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Raises EAssertionFailed(message, unitName) when the condition is false.
inline void NEATAssert(bool condition, const char* message, const char* unitName) {
  if (!condition) throw EAssertionFailed(message, unitName);
}
inline void NEATAssert(bool condition, const std::string& message, const char* unitName) {
  if (!condition) throw EAssertionFailed(message, unitName);
}

[[noreturn]] void RaiseListIndexError(std::int64_t index);

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A growable array of references kept in key order when Sorted. It never owns
// its items: clearing or destroying it leaves them alive.
template <class T>
class TSortedList {
 public:
  explicit TSortedList(bool sorted) : FSorted(sorted) {}
  virtual ~TSortedList() = default;
  TSortedList(const TSortedList&) = delete;
  TSortedList& operator=(const TSortedList&) = delete;

  TDuplicates Duplicates = dupError;
  bool Sorted() const { return FSorted; }

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }

  // Checked indexed access.
  T* operator[](int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return FItems[static_cast<std::size_t>(index)];
  }
  T* Last() const { return (*this)[Count() - 1]; }

  // Unchecked iteration for loops that walk the whole list.
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  auto rbegin() const { return FItems.rbegin(); }
  auto rend() const { return FItems.rend(); }

  int Add(T* item);
  bool Find(std::int32_t key, int& index) const;
  T* FindItem(std::int32_t key) const {
    int index;
    return Find(key, index) ? FItems[static_cast<std::size_t>(index)] : nullptr;
  }

  void Clear() { FItems.clear(); }
  void Delete(int index) {
    (*this)[index];
    FItems.erase(FItems.begin() + index);
  }
  // Removes the last item and returns it.
  T* ExtractLast() {
    T* item = Last();
    FItems.pop_back();
    return item;
  }
  // Copies every reference of Source.
  void Assign(const TSortedList& source) { FItems = source.FItems; }
  void Reserve(int capacity) { FItems.reserve(static_cast<std::size_t>(capacity)); }
  std::vector<T*>& Items() { return FItems; }
  const std::vector<T*>& Items() const { return FItems; }

 protected:
  virtual std::int32_t GetKey(const T* item) const = 0;

 private:
  std::vector<T*> FItems;
  bool FSorted;
};

template <class T>
int TSortedList<T>::Add(T* item) {
  if (!FSorted) {
    FItems.push_back(item);
    return Count() - 1;
  }
  NEATAssert(item != nullptr, "Sorted list can't contain nil!", "uNEATMisc");
  const auto key = static_cast<std::uint32_t>(GetKey(item));
  if (FItems.empty() || static_cast<std::uint32_t>(GetKey(FItems.back())) < key) {
    FItems.push_back(item);
    return Count() - 1;
  }
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const auto middleKey = static_cast<std::uint32_t>(GetKey(FItems[static_cast<std::size_t>(middle)]));
    if (key > middleKey) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (key == middleKey) {
        found = true;
        if (Duplicates != dupAccept) low = middle;
      }
    }
  }
  if (found) {
    if (Duplicates == dupIgnore) return low;
    if (Duplicates == dupError) throw EListError("Duplicates are not allowed!");
  }
  FItems.insert(FItems.begin() + low, item);
  return low;
}

template <class T>
bool TSortedList<T>::Find(std::int32_t key, int& index) const {
  if (!FSorted) {
    for (int i = 0; i < Count(); ++i) {
      if (GetKey(FItems[static_cast<std::size_t>(i)]) == key) {
        index = i;
        return true;
      }
    }
    index = -1;
    return false;
  }
  const auto wanted = static_cast<std::uint32_t>(key);
  int low = 0;
  int high = Count() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const auto middleKey = static_cast<std::uint32_t>(GetKey(FItems[static_cast<std::size_t>(middle)]));
    if (middleKey < wanted) {
      low = middle + 1;
    } else if (middleKey > wanted) {
      high = middle - 1;
    } else {
      index = middle;
      return true;
    }
  }
  index = low;
  return false;
}

// A plain owning-or-not list of object references with checked access.
template <class T>
class TObjectRefList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  T* operator[](int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return FItems[static_cast<std::size_t>(index)];
  }
  void Add(T* item) { FItems.push_back(item); }
  void Clear() { FItems.clear(); }
  void Delete(int index) {
    (*this)[index];
    FItems.erase(FItems.begin() + index);
  }
  int IndexOf(const T* item) const {
    for (int i = 0; i < Count(); ++i)
      if (FItems[static_cast<std::size_t>(i)] == item) return i;
    return -1;
  }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  std::vector<T*>& Items() { return FItems; }
  const std::vector<T*>& Items() const { return FItems; }

 private:
  std::vector<T*> FItems;
};

// Sets a flag for the lifetime of the object, also when the work fails.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};
