// Broken store files: each gives a clear error that names the problem, and
// nothing on disk changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "uFavoritesStore.h"
#include "uGenotypeText.h"
#include "uStoreTestSupport.h"

namespace {

// Says which call has to fail. For bsLoadEntry, Open must succeed first, since the file is
// well-formed and only the entry's content is wrong.
enum TStage { bsOpen, bsLoadEntry };

// Bytes is a std::string because some cases contain zero bytes, where a C string would end early.
struct TBrokenFile {
  const char* Name;
  std::string Bytes;
  TStage Stage;
  // A part of the error message.
  const char* Message;
};

// GoogleTest finds this overload by its name and argument type, and shows the case's name instead
// of a dump of the struct's bytes.
void PrintTo(const TBrokenFile& file, std::ostream* stream) {
  *stream << file.Name;
}

// Puts the entry into an otherwise sound store as the only entry of its only collection, where the
// test looks it up with at(0) twice.
std::string StoreWithEntry(const std::string& entry) {
  return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Genotypes>\r\n  <Collection "
         "Name=\"C\">\r\n" +
         entry + "\r\n  </Collection>\r\n</Genotypes>\r\n";
}

// The ID comes in as the whole attribute, not just its value, so that an empty string leaves the
// attribute out altogether, as IDMissing needs. The extra text follows the node inside the same
// genotype; IDTwice uses it to add a second node.
std::string NodeEntry(const std::string& idAttribute, const std::string& extra = "") {
  return "<Genotype MaxNodeDepth=\"1\"><Node " + idAttribute +
         " TransferFunction=\"Sigmoid\" NodeType=\"input\"/>" + extra + "</Genotype>";
}

// The link runs from node 0 to itself, so both of its ends exist and only the innovation number or
// the weight can be at fault. Both are pasted in as text, which lets a case pass something that is
// not a number.
std::string LinkEntry(const std::string& innovation, const std::string& weight) {
  return "<Genotype MaxNodeDepth=\"1\"><Node ID=\"0\" TransferFunction=\"Sigmoid\" "
         "NodeType=\"input\"/>"
         "<Link InnovationID=\"" +
         innovation + "\"><Weight>" + weight +
         "</Weight><HeadNodeID>0</HeadNodeID><TailNodeID>0</TailNodeID></Link></Genotype>";
}

// Nested(2) gives "<a><a></a></a>". Every element is closed, so depth is the only thing to object
// to.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::vector<TBrokenFile> BrokenFiles() {
  // Half of a sound store serves as the Truncated case, so the test data file must be readable
  // when the list is built, before any of these tests runs.
  const std::string good = ReadBytes(TestDataFile("SmallStore.xml"));
  return {
      {"Malformed", "<Genotypes>\r\n  <Collection Name=\"A\">\r\n</Genotypes>\r\n", bsOpen,
       "line 3, column 3: Start-end tags mismatch"},
      {"UnquotedAttribute", "<Genotypes><Collection Name=A/></Genotypes>", bsOpen,
       "line 1, column 29: Error parsing element attribute"},
      {"Truncated", good.substr(0, good.size() / 2), bsOpen,
       "the file ends before the document is complete"},
      {"Empty", "", bsOpen, "no root element"},
      {"TwoRoots", "<Genotypes/>\r\n<Genotypes/>\r\n", bsOpen,
       "line 2, column 2: a second root element 'Genotypes' after 'Genotypes'"},
      {"TextAfterRoot", "<Genotypes/>\r\nstray", bsOpen,
       "line 2, column 1: text outside the root element"},
      {"AttributeTwice", "<Genotypes><Collection Name=\"a\" Name=\"b\"/></Genotypes>", bsOpen,
       "the attribute 'Name' appears twice in element 'Collection'"},
      {"DeepNesting", Nested(100000), bsOpen, "elements nested more than 256 levels deep"},
      {"InvalidUtf8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Genotypes>\n<x>\xFF</x></Genotypes>", bsOpen,
       "line 3, column 4: byte 0xFF is not valid in encoding 'UTF-8'"},
      {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"klingon\"?><Genotypes/>", bsOpen,
       "the encoding 'klingon' is not supported"},
      {"ReferenceToNul", "<Genotypes>\r\n  <Collection Name=\"C\"><Genotype><Name>Br&#0;ume</Name>",
       bsOpen,
       "line 2, column 42: the character reference '&#0;' names U+0000, which XML does not "
       "allow, in element 'Name'"},
      {"HexReferenceToEscape", "<Genotypes><Collection Name=\"red&#x1b;[31m\"/></Genotypes>",
       bsOpen,
       "line 1, column 33: the character reference '&#x1b;' names U+001B, which XML does not "
       "allow, in element 'Collection'"},
      {"ReferenceToNulWithLeadingZeros",
       "<Genotypes><Name>Br&#x00000000000000000000;ume</Name></Genotypes>", bsOpen,
       "names U+0000, which XML does not allow, in element 'Name'"},
      {"ReferenceBeyondUnicode", "<Genotypes><Name>&#1114112;</Name></Genotypes>", bsOpen,
       "the character reference '&#1114112;' names no character, which XML does not allow"},
      {"RawNul", std::string("<Genotypes>\n<Name>Br\0ume</Name></Genotypes>", 41), bsOpen,
       "line 2, column 9: a NUL byte (U+0000), which XML does not allow, in element 'Name'"},
      {"RawEscape", "<Genotypes><!-- <x> --><Name a=\">\">\x1B[2J</Name></Genotypes>", bsOpen,
       "line 1, column 36: the control character U+001B, which XML does not allow, in element "
       "'Name'"},
      {"RawControlInWindows1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Genotypes><Collection/>\x07</Genotypes>",
       bsOpen, "the control character U+0007, which XML does not allow, in element 'Genotypes'"},
      {"NoncharacterFFFF", "<Genotypes><Name>\xEF\xBF\xBF</Name></Genotypes>", bsOpen,
       "the character U+FFFF, which XML does not allow, in element 'Name'"},
      {"ControlBeforeTheRoot", "\x01<Genotypes/>", bsOpen,
       "line 1, column 1: the control character U+0001, which XML does not allow, outside the "
       "root element"},
      {"Utf16LittleEndianWithoutMark", std::string("<\0G\0/\0>\0", 8), bsOpen,
       "the encoding could not be recognised"},
      {"Utf16BigEndianWithoutMark", std::string("\0<\0G\0/\0>", 8), bsOpen,
       "the encoding could not be recognised"},
      {"GenotypeFile",
       "<?xml version=\"1.0\"?>\r\n<Genotype MaxNodeDepth=\"2\">\r\n  <Fitness>0</Fitness>\r\n"
       "</Genotype>\r\n",
       bsOpen, "it is not a favourites store: its root element is 'Genotype', not 'Genotypes'"},
      {"IDNotANumber", StoreWithEntry(NodeEntry("ID=\"abc\"")), bsLoadEntry,
       "Node element 1, attribute ID: 'abc' is not a valid integer value"},
      {"IDMissing", StoreWithEntry(NodeEntry("")), bsLoadEntry,
       "Node element 1, attribute ID: '' is not a valid integer value"},
      {"IDNegative", StoreWithEntry(NodeEntry("ID=\"-2\"")), bsLoadEntry,
       "Node element 1, attribute ID: -2 is out of range (-1, or 0 to 2147483646)"},
      {"IDOverflowsWhenRaised", StoreWithEntry(NodeEntry("ID=\"2147483647\"")), bsLoadEntry,
       "attribute ID: 2147483647 is out of range"},
      {"IDBeyondInteger", StoreWithEntry(NodeEntry("ID=\"99999999999\"")), bsLoadEntry,
       "'99999999999' is not a valid integer value"},
      {"IDTwice",
       StoreWithEntry(NodeEntry("ID=\"0\"", "<Node ID=\"0\" TransferFunction=\"Sigmoid\"/>")),
       bsLoadEntry, "Node element 2: node ID 0 is given twice. Duplicates are not allowed!"},
      {"InnovationOverflowsWhenRaised", StoreWithEntry(LinkEntry("2147483647", "1")), bsLoadEntry,
       "Link element 1, attribute InnovationID: 2147483647 is out of range"},
      {"InnovationNegative", StoreWithEntry(LinkEntry("-7", "1")), bsLoadEntry,
       "attribute InnovationID: -7 is out of range"},
      {"InnovationNotANumber", StoreWithEntry(LinkEntry("1.5", "1")), bsLoadEntry,
       "Link element 1, attribute InnovationID: '1.5' is not a valid integer value"},
      {"MaxNodeDepthNegative",
       StoreWithEntry("<Genotype MaxNodeDepth=\"-1\"><Node ID=\"0\" "
                      "TransferFunction=\"Sigmoid\"/></Genotype>"),
       bsLoadEntry, "Genotype element, attribute MaxNodeDepth: -1 is below 0"},
      {"MaxNodeDepthMissing",
       StoreWithEntry("<Genotype><Node ID=\"0\" TransferFunction=\"Sigmoid\"/></Genotype>"),
       bsLoadEntry, "Genotype element, attribute MaxNodeDepth: '' is not a valid integer value"},
      {"WeightNaN", StoreWithEntry(LinkEntry("0", "nan")), bsLoadEntry,
       "Link element 1: Weight 'nan' is not a finite number"},
      {"WeightInfinite", StoreWithEntry(LinkEntry("0", "-INF")), bsLoadEntry,
       "Link element 1: Weight '-INF' is not a finite number"},
      {"WeightOverflows", StoreWithEntry(LinkEntry("0", "1,5E999")), bsLoadEntry,
       "Link element 1: Weight '1,5E999' is not a finite number"},
      {"PositionInfinite",
       StoreWithEntry("<Genotype MaxNodeDepth=\"1\"><Node ID=\"0\" TransferFunction=\"Sigmoid\">"
                      "<XPos>inf</XPos></Node></Genotype>"),
       bsLoadEntry, "Node element 1: XPos 'inf' is not a finite number"},
      {"UnknownTransferFunction",
       StoreWithEntry(
           "<Genotype MaxNodeDepth=\"1\"><Node ID=\"0\" TransferFunction=\"Tanh\"/></Genotype>"),
       bsLoadEntry, "Node element 1: the transfer function 'Tanh' is not registered"},
  };
}

// Without the registration "Sigmoid" would be as unknown as "Tanh" is in the last case, and the
// entries would fail with that error instead of their own.
class BrokenFileTest : public testing::TestWithParam<TBrokenFile> {
 protected:
  void SetUp() override { RegisterAllTransferFunctions(); }
};

// One body serves both stages: the calls run in order until one throws, and the handlers keep the
// message for the checks below. Those checks also require that the failure left no trace on disk
// or in memory.
TEST_P(BrokenFileTest, GivesItsErrorAndChangesNothing) {
  const TBrokenFile& broken = GetParam();
  TScratchFolder folder;
  const std::string path = folder.File("Images.xml");
  WriteBytes(path, broken.Bytes);
  // The genotype holds on to a pointer to the population, so the population is declared first and
  // destroyed last.
  TTestPopulation population;
  TGenotype genotype(&population);
  std::string message;
  try {
    TFavoritesStore store(path);
    store.Open();
    // Getting here means that Open accepted the file. For a bsOpen case the assertion leaves the
    // test at once, so LoadEntry is not tried.
    ASSERT_EQ(broken.Stage, bsLoadEntry) << "opened without an error";
    const TXmlNode entry = store.Entries(store.Collections().at(0).Element).at(0).Element;
    store.LoadEntry(entry, genotype);
    ADD_FAILURE() << "read without an error";
  } catch (const EXmlError& error) {
    // An EXmlError may come only from opening. Wrong content in an entry has to arrive as one of
    // the two other types.
    EXPECT_EQ(broken.Stage, bsOpen) << error.what();
    message = error.what();
  } catch (const EConvertError& error) {
    message = error.what();
  } catch (const EListError& error) {
    message = error.what();
  }
  EXPECT_NE(message.find(broken.Message), std::string::npos) << message;
  // Errors from opening start with the path of the file; rfind with position 0 matches only at the
  // very beginning. Errors from an entry are not held to this.
  if (broken.Stage == bsOpen) {
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
  }
  EXPECT_EQ(ReadBytes(path), broken.Bytes);
  // The folder may hold nothing but the store itself, so a temporary file or a backup left behind
  // fails the test.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"Images.xml"});
  // In IDTwice the first node is valid and only the second is refused, yet the genotype must stay
  // empty and both counters at 0: an entry is taken over whole or not at all.
  EXPECT_EQ(genotype.NodeList.Count(), 0);
  EXPECT_EQ(population.NextNodeID, 0);
  EXPECT_EQ(population.NextInnovation, 0);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Store, BrokenFileTest, testing::ValuesIn(BrokenFiles()),
                         [](const testing::TestParamInfo<TBrokenFile>& test) {
                           return test.param.Name;
                         });

// Inputs that are refused before a byte is read: a device or FIFO never
// ends or ends when it likes, and a huge file would exhaust memory.
struct TRefusedInput {
  const char* Name;
  // Makes the input in Folder and returns its path.
  std::function<std::string(const TScratchFolder& folder)> Make;
  // The whole reason, not a part of it: the tests compare the complete error text, and the target
  // tests also build the plan's sentence from it after "as". It therefore has to read as a clause,
  // such as "it is a FIFO, not a regular file".
  const char* Message;
};

void PrintTo(const TRefusedInput& input, std::ostream* stream) {
  *stream << input.Name;
}

// Nothing ever opens the other end, so a store that opened this FIFO in the usual blocking way
// would hang the test instead of failing it.
std::string MakeFifo(const TScratchFolder& folder) {
  const std::string path = folder.File("Images.xml");
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  return path;
}

class RefusedInputTest : public testing::TestWithParam<TRefusedInput> {};

TEST_P(RefusedInputTest, IsRefusedWithAClearMessage) {
  TScratchFolder folder;
  const std::string path = GetParam().Make(folder);
  TFavoritesStore store(path);
  try {
    store.Open();
    ADD_FAILURE() << "opened";
  } catch (const EXmlError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read '" + path + "': " + GetParam().Message);
  }
  // The store remembers the refused path even though Open ended with an exception.
  EXPECT_EQ(store.UnreadableFile(), path);
}

INSTANTIATE_TEST_SUITE_P(
    Store, RefusedInputTest,
    testing::Values(TRefusedInput{"Device",
                                  [](const TScratchFolder&) { return std::string("/dev/zero"); },
                                  "it is not a regular file"},
                    TRefusedInput{"Fifo", MakeFifo, "it is not a regular file"},
                    TRefusedInput{"LargerThan256MB",
                                  [](const TScratchFolder& folder) {
                                    const std::string path = folder.File("Images.xml");
                                    // The file must exist before truncate can lengthen it. The
                                    // content is a sound store, and the size is one megabyte over
                                    // the limit, which leaves size as the reason for refusal.
                                    WriteBytes(path, "<Genotypes/>");
                                    // Sparse: it takes no room on disk.
                                    EXPECT_EQ(truncate(path.c_str(), 257 * 1024 * 1024), 0);
                                    return path;
                                  },
                                  "it is larger than 256 MB (257 MB)"}),
    [](const testing::TestParamInfo<TRefusedInput>& test) { return test.param.Name; });

// Stores that cannot be saved as a file: each save is refused before
// anything is opened for writing, so a FIFO does not hold the program until
// something reads it and a device does not swallow the favourites.
class RefusedTargetTest : public testing::TestWithParam<TRefusedInput> {};

// Opens, then tries to save in two ways, and compares the target's state before and after.
TEST_P(RefusedTargetTest, EverySaveIsRefusedAndTheFileStaysWhatItWas) {
  TScratchFolder folder;
  const std::string path = GetParam().Make(folder);
  // stat looks without opening, so it does not wait on a FIFO. It follows links, so for
  // LinkToADevice both snapshots describe the device; a regular file put in the link's place would
  // show up as a different one.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  TFavoritesStore store(path);
  EXPECT_THROW(store.Open(), EXmlError);
  // The user is not promised a new store that no save can make.
  EXPECT_FALSE(store.FirstSaveStartsAnew());
  EXPECT_EQ(store.UnreadableFilePlan(),
            "Nothing can be saved there, as " + std::string(GetParam().Message) +
                ". Move it away, or start Visaro with --favorites FILE, to keep favourites.");
  // The second round shows that a failed save does not lift the refusal for the next one.
  for (int save = 0; save < 2; ++save) {
    store.AddCollection("lost?");
    try {
      store.Save();
      ADD_FAILURE() << "saved";
    } catch (const EXmlError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot save '" + path + "': " + GetParam().Message);
    }
    // Even an update that changes nothing is refused.
    EXPECT_THROW(store.Update([] {}), EXmlError);
  }
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // The mode includes the file type, so a FIFO turned into a regular file is noticed here. The
  // inode also reveals a replacement of the same kind.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The target was not set aside under another name either: the store reports no such name, and
  // the loop below finds no such entry in the folder.
  EXPECT_EQ(store.KeptUnreadableAs(), "");
  for (const std::string& entry : FolderEntries(folder.Path()))
    EXPECT_EQ(entry.find(".unreadable-"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Store, RefusedTargetTest,
    testing::Values(TRefusedInput{"Fifo", MakeFifo, "it is a FIFO, not a regular file"},
                    TRefusedInput{"LinkToADevice",
                                  [](const TScratchFolder& folder) {
                                    const std::string path = folder.File("Images.xml");
                                    // Data written to /dev/null is discarded without an error, so
                                    // a save through this link would appear to succeed.
                                    EXPECT_EQ(symlink("/dev/null", path.c_str()), 0);
                                    return path;
                                  },
                                  "it is a character device, not a regular file"},
                    TRefusedInput{"Folder",
                                  [](const TScratchFolder& folder) {
                                    const std::string path = folder.File("Images.xml");
                                    std::filesystem::create_directory(path);
                                    return path;
                                  },
                                  "it is a folder, not a regular file"}),
    [](const testing::TestParamInfo<TRefusedInput>& test) { return test.param.Name; });

}  // namespace
