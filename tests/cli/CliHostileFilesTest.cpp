// visaro-cli with hostile files and names: what it prints never carries a
// raw control character, devices and huge files are refused cleanly, and
// render writes into pipes, FIFOs and /dev/stdout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "uCliRunner.h"
#include "uFileBytes.h"

namespace {

namespace fs = std::filesystem;

// A genotype file of an image network: the bias, three coordinate inputs
// and one output fed by the horizontal coordinate.
constexpr const char* GenotypeText =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Genotype MaxNodeDepth=\"2\">\n"
    "<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"2\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"3\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"4\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>\n"
    "<Link InnovationID=\"0\"><Weight>3</Weight><HeadNodeID>4</HeadNodeID>"
    "<TailNodeID>1</TailNodeID></Link>\n</Genotype>\n";

// Each test gets a folder of its own with rings.xml in it. The parameterised fixture below
// inherits this set-up, so its rows can name rings.xml too.
class CliHostileFilesTest : public testing::Test {
 protected:
  void SetUp() override { WriteBytes(Folder / "rings.xml", GenotypeText); }

  // Runs a shell command line in the test's folder; $CLI is visaro-cli.
  TCliRun Shell(const std::string& commandLine) const { return RunShell(commandLine, Folder); }

  // Draws rings.xml into a regular file and returns its bytes, the reference for the pipe and FIFO
  // tests. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value;
  // after a failed render the caller goes on with whatever was read.
  std::string RenderedBmp() const {
    const TCliRun run = Shell("\"$CLI\" render --genotype rings.xml --size 16x8 -o file.bmp");
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    return ReadBytes(Folder / "file.bmp");
  }

  // Scratch must stay above Folder: members are initialised in the order of declaration, and
  // Folder takes its value from Scratch.
  TScratchFolder Scratch;
  fs::path Folder = Scratch.Path();
};

TEST_F(CliHostileFilesTest, RenderWritesIntoAPipeThroughDevStdout) {
  const std::string expected = RenderedBmp();
  ASSERT_FALSE(expected.empty());
  // A pipeline's exit code is that of its last command, here cat, so the code of visaro-cli is
  // echoed into the file status and checked from there.
  const TCliRun run = Shell(
      "{ \"$CLI\" render --genotype rings.xml --size 16x8 -o /dev/stdout; echo $? >status; } | "
      "cat >piped.bmp");
  EXPECT_EQ(run.Error, "");
  EXPECT_EQ(ReadBytes(Folder / "status"), "0\n");
  // The picture shares standard output with anything else printed there, so one stray line of text
  // would make these bytes differ.
  EXPECT_EQ(ReadBytes(Folder / "piped.bmp"), expected);
}

// The FIFO has to exist before the shell starts, or cat would find no out.bmp to read.
TEST_F(CliHostileFilesTest, RenderWritesIntoAFifoAndLeavesItAFifo) {
  const std::string expected = RenderedBmp();
  ASSERT_EQ(mkfifo((Folder / "out.bmp").c_str(), 0600), 0);
  // Opening a FIFO for writing waits for a reader, so cat starts first, in the background. The
  // code is saved before wait, which would replace $?, and wait lets cat finish received.bmp
  // before the test reads it.
  const TCliRun run = Shell(
      "cat out.bmp >received.bmp & \"$CLI\" render --genotype rings.xml --size 16x8 -o out.bmp; "
      "code=$?; wait; exit $code");
  EXPECT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(ReadBytes(Folder / "received.bmp"), expected);
  // Writing a temporary file and renaming it over the name would leave a regular file here, even
  // with the right bytes.
  EXPECT_TRUE(fs::is_fifo(Folder / "out.bmp"));
}

// The newline is the one control character let through, since messages end with it; tabs and
// carriage returns count as raw.
bool HasRawControlCharacter(const std::string& text) {
  for (const char c : text) {
    // Where char is signed, the bytes of UTF-8 letters are negative: 0xC3 would be -61, less than
    // 0x20, and pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    // DEL, 0x7F, lies above the printable ASCII range, so the test for values under 0x20 does not
    // cover it.
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
  }
  return false;
}

// One row of the table below. Name becomes part of the test's name, so it must be unique and made
// of letters and digits.
struct THostileCommand {
  const char* Name;
  // The store's bytes (written as Images.xml when not empty) and the command line.
  std::string Store;
  // The shell expands this line, so a row can build control bytes with printf, such as \033 for
  // ESC.
  std::string CommandLine;
  // Only a part of the expected error text. Escaped bytes are spelt out in it: "\\x1B" stands for
  // the four characters \x1B, not for the byte.
  const char* Message;
};

// GoogleTest finds this by the type's namespace and shows the row's name in its reports, instead
// of dumping the bytes of the struct.
void PrintTo(const THostileCommand& command, std::ostream* stream) {
  *stream << command.Name;
}

class CliHostileCommandTest : public CliHostileFilesTest,
                              public testing::WithParamInterface<THostileCommand> {};

TEST_P(CliHostileCommandTest, FailsWithOneCleanLine) {
  // With an empty Store no Images.xml is written. The UTF-16 row holds NUL bytes and gives its
  // length of 8 outright, as a plain literal would end at the first NUL.
  if (!GetParam().Store.empty()) WriteBytes(Folder / "Images.xml", GetParam().Store);
  const TCliRun run = Shell(GetParam().CommandLine);
  // A command that timeout had to stop also ends with a code other than zero, so it is the message
  // check below that tells a clean refusal from a hang.
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_FALSE(HasRawControlCharacter(run.Out + run.Error)) << run.Out << run.Error;
  EXPECT_NE(run.Error.find(GetParam().Message), std::string::npos) << run.Error;
  // /dev/zero has no end: reading it like a normal file would go on until memory ran out, which
  // must not be how the command fails.
  EXPECT_EQ(run.Error.find("bad_alloc"), std::string::npos) << run.Error;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliHostileCommandTest,
    testing::Values(
        THostileCommand{"DeviceAsStore", "", "\"$CLI\" list --store /dev/zero",
                        "visaro-cli list: Cannot read '/dev/zero': it is not a regular file"},
        THostileCommand{"EscapeInAName",
                        "<Genotypes><Collection Name=\"ok\"><Genotype><Name>Br\x1B[2Jume</Name>"
                        "</Genotype></Collection></Genotypes>",
                        "\"$CLI\" list", "the control character U+001B"},
        THostileCommand{"NulReferenceInAName",
                        "<Genotypes><Collection Name=\"Br&#0;ume\"/></Genotypes>", "\"$CLI\" list",
                        "'&#0;' names U+0000, which XML does not allow, in element 'Collection'"},
        THostileCommand{"Utf16WithoutMark", std::string("<\0G\0/\0>\0", 8), "\"$CLI\" list",
                        "the encoding could not be recognised"},
        THostileCommand{"EscapeInTheStoreName", "",
                        "\"$CLI\" list --store \"$(printf 'a\\033[31mb.xml')\"",
                        "a\\x1B[31mb.xml: the store file does not exist"},
        THostileCommand{"EscapeInAnOption", "", "\"$CLI\" list \"$(printf -- '--\\033]0;t\\007')\"",
                        "unknown option '--\\x1B]0;t\\x07'"},
        THostileCommand{"EscapeInACommand", "", "\"$CLI\" \"$(printf 'li\\033st')\"",
                        "unknown command 'li\\x1Bst'"},
        THostileCommand{"EscapeInARenderOption", "",
                        "\"$CLI\" render -o x.bmp --size \"$(printf '8x\\0338')\"", "\\x1B"},
        // Each says what the file is and what is wrong with it; none blocks.
        THostileCommand{"FifoAsHistory", "",
                        "mkfifo fifo && timeout 60 \"$CLI\" history list --history fifo",
                        "visaro-cli history: The history fifo cannot be opened: it is a FIFO, not "
                        "a regular file; it is left as it is."},
        THostileCommand{"DeviceAsHistory", "", "\"$CLI\" history list --history /dev/zero",
                        "The history /dev/zero cannot be opened: it is a character device, not a "
                        "regular file"},
        THostileCommand{"FolderAsHistory", "", "\"$CLI\" history list --history .",
                        "The history . cannot be opened: it is a folder, not a regular file"},
        THostileCommand{"DeviceAsHistoryToRender", "",
                        "\"$CLI\" history render --history /dev/zero --node 1 -o out",
                        "The history /dev/zero cannot be opened: it is a character device"},
        THostileCommand{"FifoAsStore", "", "mkfifo fifo && timeout 60 \"$CLI\" list --store fifo",
                        "visaro-cli list: Cannot read 'fifo': it is not a regular file"},
        THostileCommand{"GenotypeFileAsStore", "", "\"$CLI\" list --store rings.xml",
                        "visaro-cli list: rings.xml: it is not a favourites store: its root "
                        "element is 'Genotype', not 'Genotypes'"},
        THostileCommand{"AnimationIntoAMissingFolder", "",
                        "\"$CLI\" animate --sweep 0 --genotype rings.xml --size 8x8 --frames 2 "
                        "-o missing/a.webp",
                        "visaro-cli animate: cannot write 'missing/a.webp': "},
        THostileCommand{"AnimationOfAGenotypeWithoutTheLink", "",
                        "\"$CLI\" animate --sweep 7 --genotype rings.xml --size 8x8 --frames 2 "
                        "-o a.webp",
                        "visaro-cli animate: 'rings.xml': The network has no link 7"}),
    [](const testing::TestParamInfo<THostileCommand>& test) { return test.param.Name; });

}  // namespace
