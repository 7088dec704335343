// Two instances of the program on one favourites file: each change is made
// to the file as it is at that moment, under a lock, so that neither loses
// what the other stored, and an element the other one changed is not
// changed blindly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "uFavoritesStore.h"
#include "uGenotypeText.h"
#include "uStoreTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Collections by name, each with its entries' names, in file order.
using TOutline = std::vector<std::pair<std::string, std::vector<std::string>>>;

class SharedStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterGaussianTransferFunction();
    WriteBytes(StorePath(),
               "<?xml version=\"1.0\"?>\n<Genotypes>\n"
               "<Collection Name=\"apples\">" +
                   Entry("Red") + Entry("Green") +
                   "</Collection>\n"
                   "<Collection Name=\"Birds\">" +
                   Entry("Owl") + "</Collection>\n<Collection Name=\"Birds\"/>\n</Genotypes>\n");
  }

  static std::string Entry(const std::string& name) {
    return "<Genotype MaxNodeDepth=\"2\"><Name>" + name +
           "</Name><Coords>True</Coords><PerlinNoise>False</PerlinNoise>"
           "<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>"
           "<Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>"
           "<Link InnovationID=\"0\"><Weight>2</Weight><HeadNodeID>1</HeadNodeID>"
           "<TailNodeID>0</TailNodeID></Link></Genotype>";
  }

  std::string StorePath() const { return Folder.File("Images.xml"); }

  TOutline Outline() const {
    TFavoritesStore store(StorePath());
    store.Open();
    TOutline outline;
    for (const TFavoriteCollection& collection : store.Collections()) {
      outline.push_back({collection.Name, {}});
      for (const TFavoriteEntry& entry : store.Entries(collection.Element))
        outline.back().second.push_back(entry.Name);
    }
    return outline;
  }

  // Adds an entry named Name to the first collection named Collection, as
  // the add dialog does.
  void AddEntry(TFavoritesStore& store, const std::string& collection, const std::string& name) {
    auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 3\ndepth 2");
    store.Update(
        [&] { store.AddEntry(store.FindCollection(collection), name, *genotype, true, false); });
  }

  TTestPopulation Population;
  TScratchFolder Folder;
};

// What the user saw: A's browser is open, B adds a favourite, A renames an
// entry; the file holds both changes.
TEST_F(SharedStoreTest, AChangeIsMadeToTheFileAsTheOtherInstanceLeftIt) {
  TFavoritesStore a(StorePath());
  a.Open();
  const TStorePlace red = a.PlaceOf(a.FindEntry(a.FindCollection("apples"), "Red"));

  TFavoritesStore b(StorePath());
  b.Open();
  AddEntry(b, "apples", "FromB2");

  const int readingsBefore = a.Readings();
  EXPECT_TRUE(a.Update([&] { a.RenameEntry(a.Located(red), "Crimson"); }));
  EXPECT_GT(a.Readings(), readingsBefore);
  EXPECT_EQ(
      Outline(),
      (TOutline{{"apples", {"Crimson", "Green", "FromB2"}}, {"Birds", {"Owl"}}, {"Birds", {}}}));
  // And the other way round.
  AddEntry(b, "Birds", "Robin");
  EXPECT_EQ(Outline(), (TOutline{{"apples", {"Crimson", "Green", "FromB2"}},
                                 {"Birds", {"Owl", "Robin"}},
                                 {"Birds", {}}}));
}

TEST_F(SharedStoreTest, AFileNobodyElseChangedIsNotReadAgain) {
  TFavoritesStore store(StorePath());
  store.Open();
  const TXmlNode apples = store.FindCollection("apples");
  const int readings = store.Readings();
  EXPECT_FALSE(store.Update([&] { store.RenameCollection(apples, "pears"); }));
  // The handle taken before is still good.
  EXPECT_FALSE(store.Update([&] { store.RenameCollection(apples, "quinces"); }));
  EXPECT_EQ(store.Readings(), readings);
  EXPECT_EQ(Outline()[0].first, "quinces");
}

// The other instance may write within the same tick of the clock and leave
// the size as it was: the content tells.
TEST_F(SharedStoreTest, AChangeOfTheSameSizeAndTimeIsSeenByItsContent) {
  TFavoritesStore a(StorePath());
  a.Open();
  struct stat before {};
  ASSERT_EQ(stat(StorePath().c_str(), &before), 0);
  std::string text = ReadBytes(StorePath());
  text.replace(text.find("Owl"), 3, "Emu");
  WriteBytes(StorePath(), text);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, StorePath().c_str(), times, 0), 0);

  EXPECT_TRUE(a.Update([&] { a.AddCollection("pears"); }));
  EXPECT_EQ(
      Outline(),
      (TOutline{{"apples", {"Red", "Green"}}, {"Birds", {"Emu"}}, {"Birds", {}}, {"pears", {}}}));
}

// Places name collections of one name apart, and entries of one content.
TEST_F(SharedStoreTest, APlaceFindsItsElementAgainAfterTheFileWasReadAnew) {
  TFavoritesStore a(StorePath());
  a.Open();
  const std::vector<TFavoriteCollection> collections = a.Collections();
  const TStorePlace secondBirds = a.PlaceOf(collections[2].Element);
  const TStorePlace green = a.PlaceOf(a.FindEntry(collections[0].Element, "Green"));

  TFavoritesStore b(StorePath());
  b.Open();
  b.Update([&] { b.AddCollection("Birds"); });

  EXPECT_TRUE(a.Update([&] {
    const TXmlNode birds = a.Located(secondBirds);
    a.RenameCollection(birds, "Empty birds");
    a.MoveEntry(a.Located(green), birds);
  }));
  EXPECT_EQ(
      Outline(),
      (TOutline{
          {"apples", {"Red"}}, {"Birds", {"Owl"}}, {"Empty birds", {"Green"}}, {"Birds", {}}}));
}

TEST_F(SharedStoreTest, AnElementTheOtherInstanceChangedOrRemovedIsNotChangedBlindly) {
  TFavoritesStore a(StorePath());
  a.Open();
  const TStorePlace red = a.PlaceOf(a.FindEntry(a.FindCollection("apples"), "Red"));
  const TStorePlace owls = a.PlaceOf(a.FindCollection("Birds"));

  TFavoritesStore b(StorePath());
  b.Open();
  b.Update([&] {
    b.RenameEntry(b.FindEntry(b.FindCollection("apples"), "Red"), "Scarlet");
    b.Delete(b.FindCollection("Birds"));
  });
  const std::string written = ReadBytes(StorePath());

  try {
    a.Update([&] { a.Delete(a.Located(red)); });
    ADD_FAILURE() << "deleted";
  } catch (const EFavoriteGone& error) {
    EXPECT_EQ(std::string(error.what()),
              "The favourite 'Red' of the collection 'apples' is no longer in the favourites as "
              "they were shown: another program has changed or removed it. The favourites are "
              "shown as they are now.");
  }
  EXPECT_THROW(a.Update([&] { a.RenameCollection(a.Located(owls), "Eagles"); }), EFavoriteGone);
  EXPECT_EQ(ReadBytes(StorePath()), written);
  // The document shows the file as it is now.
  EXPECT_EQ(a.Collections().size(), 2u);
  EXPECT_TRUE(a.FindEntry(a.FindCollection("apples"), "Scarlet"));
}

TEST_F(SharedStoreTest, TwoInstancesStartingWithoutAFileBothKeepWhatTheyAdd) {
  std::filesystem::remove(StorePath());
  TFavoritesStore a(StorePath());
  a.Open();
  TFavoritesStore b(StorePath());
  b.Open();
  b.Update([&] { b.AddCollection("from B"); });
  EXPECT_TRUE(a.Update([&] { a.AddCollection("from A"); }));
  EXPECT_EQ(Outline(), (TOutline{{"from B", {}}, {"from A", {}}}));
}

// A file that has gone is written again from the document, which keeps
// every change, those whose save failed included.
TEST_F(SharedStoreTest, AStoreThatHasGoneIsWrittenAgain) {
  TFavoritesStore store(StorePath());
  store.Open();
  std::filesystem::remove(StorePath());
  EXPECT_FALSE(store.Update([&] { store.AddCollection("pears"); }));
  EXPECT_EQ(Outline().back().first, "pears");
  EXPECT_EQ(Outline().size(), 4u);
}

// Another program holds the lock: the change waits for LockWait and is
// then refused, the file as it was and the change not made.
TEST_F(SharedStoreTest, ALockHeldElsewhereRefusesTheChangeAfterTheWait) {
  const int held = open(StorePath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string before = ReadBytes(StorePath());
  TFavoritesStore store(StorePath());
  store.Open();
  store.LockWait = 0ms;
  bool changed = false;
  try {
    store.Update([&] { changed = true; });
    ADD_FAILURE() << "changed under another program's lock";
  } catch (const EXmlError& error) {
    EXPECT_NE(std::string(error.what()).find("another program holds it locked"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(changed);
  EXPECT_EQ(ReadBytes(StorePath()), before);

  // Let go while the change waits (or before it starts): it then goes ahead.
  store.LockWait = 60s;
  std::thread release([held] { close(held); });
  EXPECT_NO_THROW(store.Update([&] { store.AddCollection("pears"); }));
  release.join();
  EXPECT_EQ(Outline().back().first, "pears");
}

// Two instances adding at the same time, change after change: every
// favourite of both is in the file at the end.
TEST_F(SharedStoreTest, TwoInstancesChangingAtOnceLoseNothing) {
  constexpr int Changes = 40;
  auto instance = [this](const std::string& prefix) {
    TFavoritesStore store(StorePath());
    store.Open();
    store.LockWait = 60s;
    for (int i = 0; i < Changes; ++i)
      store.Update([&] { store.AddCollection(prefix + std::to_string(i)); });
  };
  std::thread a(instance, "A-");
  std::thread b(instance, "B-");
  a.join();
  b.join();
  const TOutline outline = Outline();
  ASSERT_EQ(outline.size(), 3u + 2 * Changes);
  for (const std::string prefix : {"A-", "B-"}) {
    int next = 0;
    for (const auto& collection : outline) {
      if (collection.first.rfind(prefix, 0) != 0) continue;
      EXPECT_EQ(collection.first, prefix + std::to_string(next++));
    }
    EXPECT_EQ(next, Changes) << prefix;
  }
}

}  // namespace
