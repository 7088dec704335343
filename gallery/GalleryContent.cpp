// Gathering a gallery: the favourites of a store, or the grids of a branch
// of the history with what each image was bred from.
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "uFavoritesStore.h"
#include "uGallery.h"
#include "uGalleryPages.h"
#include "uGenerationHistory.h"
#include "uHistoryDatabase.h"
#include "uImageProgram.h"
#include "uPackedGenotypes.h"

namespace {

// Only the file's own name: a gallery is made to be shared, and the folders
// above the file are nobody else's business.
std::string SharedFileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A gallery that holds no image yet, with the population and noise its
// images are drawn with. Making the noise reseeds the engine's generator,
// which the caller's scope puts back.
TGallery EmptyGallery() {
  TGallery gallery;
  gallery.Population = std::make_unique<TNEATPopulation>(nullptr);
  gallery.Population->ActivationIterations = ImageActivationIterations;
  gallery.Noise = std::make_unique<const TNoise>(ImageNoiseSeed);
  return gallery;
}

// Why the genotype cannot be drawn with the options; empty when it can.
std::string RenderProblem(const TGenotype& genotype, const TRenderOptions& options) {
  const int needed = InputCountFor(options);
  const int inputs = genotype.InputNodes.Count();
  if (inputs != needed)
    return "it has " + std::to_string(inputs) + (inputs == 1 ? " input" : " inputs") +
           ", but its options need " + std::to_string(needed);
  if (genotype.OutputNodes.Empty()) return "it has no output node";
  return {};
}

// Gives every image a stem of its own: the wanted one, or with -2, -3, ...
class TUniqueNames {
 public:
  std::string Take(const std::string& wanted) {
    std::string name = wanted;
    for (int suffix = 2; !FTaken.insert(name).second; ++suffix)
      name = wanted + "-" + std::to_string(suffix);
    return name;
  }

 private:
  std::unordered_set<std::string> FTaken;
};

void AddFavorite(TGallery& gallery, const TFavoritesStore& store,
                 const TFavoriteCollection& collection, int collectionNumber,
                 const TFavoriteEntry& entry, int slot, TUniqueNames& names) {
  const std::string where = "'" + entry.Name + "' of the collection '" + collection.Name + "'";
  auto genotype = std::make_unique<TGenotype>(gallery.Population.get());
  try {
    store.LoadEntry(entry.Element, *genotype);
  } catch (const std::exception& error) {
    gallery.Skipped.push_back(where + " does not read: " + error.what());
    return;
  }
  TRenderOptions options;
  options.UseColor = entry.UseColor;
  options.Coords = entry.Coords;
  options.PerlinNoise = entry.PerlinNoise;
  if (const std::string problem = RenderProblem(*genotype, options); !problem.empty()) {
    gallery.Skipped.push_back(where + " cannot be drawn: " + problem);
    return;
  }
  TGalleryImage image;
  const std::string stem = FileNameStem(entry.Name);
  image.Name = names.Take(stem.empty() ? "favourite" : stem);
  image.Title = entry.Name;
  image.Genotype = std::move(genotype);
  image.Options = options;
  image.Collection = collection.Name;
  image.CollectionNumber = collectionNumber;
  image.Slot = slot;
  gallery.Images.push_back(std::move(image));
}

// The state texts of the branch's rows, read as presses where they are.
struct TBranchPress {
  std::vector<int> Clicks;
  std::vector<bool> Locks;
};

// The clicks and locks of Row's grid when the next generation on the
// branch was bred from it: the press that bred that generation, or, for the
// last grid (and for presses recorded before they were kept), the grid as
// it was left.
TBranchPress PressOf(const TRecordedGeneration& grid, const THistoryTreeRow* next) {
  if (next && next->BredBy) {
    try {
      const TGenerationPress press = GenerationPressFromText(*next->BredBy);
      return {press.Clicks, press.Locks};
    } catch (const std::exception&) {
      // The grid as it was left tells nearly as much.
    }
  }
  return {grid.State.Clicks, grid.State.Locks};
}

template <typename T>
T ValueAt(const std::vector<T>& values, std::size_t index) {
  return index < values.size() ? values[index] : T{};
}

// The rows from the root of Node's branch down to Node.
std::vector<const THistoryTreeRow*> BranchRows(const std::vector<THistoryTreeRow>& rows,
                                               std::int64_t node, const std::string& file) {
  std::unordered_map<std::int64_t, const THistoryTreeRow*> byId;
  for (const THistoryTreeRow& row : rows) byId[row.Id] = &row;
  const auto found = byId.find(node);
  if (found == byId.end())
    throw EGalleryError("there is no generation with the ID " + std::to_string(node) + " in " +
                        file);
  std::vector<const THistoryTreeRow*> branch;
  std::unordered_set<std::int64_t> seen;
  for (const THistoryTreeRow* row = found->second; row && seen.insert(row->Id).second;) {
    branch.insert(branch.begin(), row);
    const auto parent = byId.find(row->Parent);
    // A parent that is not in the file leaves its child a root.
    row = row->Parent != 0 && parent != byId.end() ? parent->second : nullptr;
  }
  return branch;
}

// Links each image of Generation to the images of the generation before
// that its breeding could choose as parents.
void LinkToParents(TGallery& gallery, std::size_t generation,
                   const std::unordered_map<std::string, int>& previousGenes,
                   const std::vector<std::string>& genes) {
  const TGalleryGeneration& previous = gallery.Generations.at(generation - 1);
  std::vector<int> candidates;
  for (const int index : previous.Images)
    if (gallery.Images.at(static_cast<std::size_t>(index)).Clicks > 0) candidates.push_back(index);
  if (candidates.empty()) candidates = previous.Images;
  const std::vector<int>& images = gallery.Generations.at(generation).Images;
  for (std::size_t slot = 0; slot < images.size(); ++slot) {
    TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(images[slot]));
    if (const auto same = previousGenes.find(genes[slot]); same != previousGenes.end()) {
      image.SameAs = same->second;
      continue;
    }
    image.Parents = candidates;
    for (const int parent : candidates)
      gallery.Images.at(static_cast<std::size_t>(parent)).Children.push_back(images[slot]);
  }
}

}  // namespace

TGallery GalleryOfCollections(const TFavoritesStore& store,
                              const std::optional<std::string>& collection) {
  const std::string file = store.Path();
  std::vector<TFavoriteCollection> collections;
  if (collection) {
    const TXmlNode element = store.FindCollection(*collection);
    if (!element)
      throw EGalleryError("there is no collection named '" + *collection + "' in " + file);
    collections.push_back({element, *collection});
  } else {
    collections = store.Collections();
    if (collections.empty()) throw EGalleryError(file + " holds no collections");
  }

  // Loading a favourite takes nodes from the engine's cache; the breeding
  // of a window must find it as it was.
  const TEngineDrawsScope draws;
  TGallery gallery = EmptyGallery();
  TUniqueNames names;
  int number = 0;
  for (const TFavoriteCollection& each : collections) {
    ++number;
    int slot = 0;
    for (const TFavoriteEntry& entry : store.Entries(each.Element))
      AddFavorite(gallery, store, each, number, entry, slot++, names);
  }
  if (gallery.Images.empty()) {
    std::string message = collection ? "the collection '" + *collection + "' of " + file
                                     : "the collections of " + file;
    message += " hold no favourite to show";
    if (!gallery.Skipped.empty()) message += ": " + gallery.Skipped.front();
    throw EGalleryError(message);
  }
  const int count = static_cast<int>(gallery.Images.size());
  gallery.Title = collection ? *collection : "Favourites";
  gallery.Description =
      std::to_string(count) + (count == 1 ? " favourite" : " favourites") +
      (collection ? " of the collection '" + *collection + "'"
                  : " in " + std::to_string(collections.size()) +
                        (collections.size() == 1 ? " collection" : " collections")) +
      " of " + SharedFileName(file) + ".";
  return gallery;
}

TGallery GalleryOfBranch(const THistoryDatabase& database, std::int64_t node) {
  const std::string& file = database.FileName();
  const std::vector<THistoryTreeRow> rows = database.TreeRows();
  const std::vector<const THistoryTreeRow*> branch = BranchRows(rows, node, file);
  std::unordered_map<std::int64_t, int> childCounts;
  for (const THistoryTreeRow& row : rows) ++childCounts[row.Parent];

  // Reading a grid back breeds it again where it is kept as its press.
  const TEngineDrawsScope draws;
  TGallery gallery = EmptyGallery();
  std::unordered_map<std::string, int> previousGenes;
  for (std::size_t step = 0; step < branch.size(); ++step) {
    const THistoryTreeRow& row = *branch[step];
    const THistoryTreeRow* next = step + 1 < branch.size() ? branch[step + 1] : nullptr;
    TRecordedGeneration grid;
    std::vector<std::unique_ptr<TGenotype>> genotypes;
    try {
      grid = database.LoadGeneration(row.Id);
      genotypes = grid.Genotypes.Unpack(gallery.Population.get());
    } catch (const std::exception& error) {
      throw EGalleryError("generation " + std::to_string(row.Number) + " (ID " +
                          std::to_string(row.Id) + ") of " + file +
                          " does not read: " + error.what());
    }
    TGalleryGeneration generation;
    generation.Node = row.Id;
    generation.Session = row.Session;
    generation.Parent = row.Parent;
    generation.Number = row.Number;
    generation.SessionHeading = SessionHeading(row.SessionStarted);
    generation.Restart = step == 0;
    generation.OtherBranches = childCounts[row.Id] - (next ? 1 : 0);

    const TBranchPress press = PressOf(grid, next);
    std::vector<std::string> genes;
    std::unordered_map<std::string, int> currentGenes;
    for (std::size_t slot = 0; slot < genotypes.size(); ++slot) {
      TGalleryImage image;
      image.Name = "generation-" + std::to_string(row.Number) + "-image-" + (slot < 9 ? "0" : "") +
                   std::to_string(slot + 1);
      image.Title =
          "Generation " + std::to_string(row.Number) + ", image " + std::to_string(slot + 1);
      genes.push_back(TPackedGenotypes::Raw({genotypes[slot].get()}));
      image.Genotype = std::move(genotypes[slot]);
      image.Options = grid.RenderOptions;
      image.Generation = static_cast<int>(step);
      image.Slot = static_cast<int>(slot);
      image.Clicks = ValueAt(press.Clicks, slot);
      image.Locked = ValueAt(press.Locks, slot);
      const int index = static_cast<int>(gallery.Images.size());
      currentGenes.emplace(genes.back(), index);
      generation.Images.push_back(index);
      gallery.Images.push_back(std::move(image));
    }
    gallery.Generations.push_back(std::move(generation));
    if (step > 0) LinkToParents(gallery, step, previousGenes, genes);
    previousGenes = std::move(currentGenes);
  }

  const TGalleryGeneration& last = gallery.Generations.back();
  gallery.Title = "The lineage of generation " + std::to_string(last.Number);
  gallery.Description = std::to_string(gallery.Generations.size()) +
                        (gallery.Generations.size() == 1 ? " generation" : " generations") +
                        " from a restart to generation " + std::to_string(last.Number) + " (ID " +
                        std::to_string(last.Node) + "), " + std::to_string(gallery.Images.size()) +
                        " images, from " + SharedFileName(file) + ".";
  return gallery;
}

std::int64_t NewestWorkedOnGeneration(const THistoryDatabase& database) {
  if (const auto generation = LeftOffGeneration(database.TreeRows())) return generation->Id;
  if (const auto last = database.LastGeneration()) return last->Id;
  throw EGalleryError(database.FileName() + " holds no generations");
}
