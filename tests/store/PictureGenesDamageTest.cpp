// Damaged, truncated, oversized and foreign genes, through one test body:
// each is refused with a message that says what is wrong, and the genotype
// and its population stay as they were. Genes spread over several JPEG
// segments read back whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "Noise.h"
#include "uAnimationExport.h"
#include "uFileBytes.h"
#include "uGenotypeText.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uPictureGenes.h"
#include "uScratchFolder.h"

namespace {

// Breaks sample pictures in one place at a time and checks how the gene readers refuse them. A
// table pairs a function that makes the damaged bytes with the kind of error and the text it must
// carry; a single test body then reads those bytes from memory and from a file and checks that
// nothing changed. The functions find the genes with FindPictureGenes and then count fixed offsets
// from there, so they depend on the layout of the chunks. They read the shared samples, which
// exist only once the suite has been set up.
constexpr const char* SmallGenes = R"(
  I 0
  I 1
  I 2
  I 3
  O 4 Sigmoid
  C 0 : 1 -> 4 2.5
  C 1 : 3 -> 4 -1.5 d=1
  C 2 : 4 -> 4 0.5 off
)";

// A network with thousands of links of arbitrary weights: its genes pass
// 64 KB compressed.
std::string LargeGenes() {
  std::string text = "I 0\nI 1\nI 2\nI 3\nO 4 Sigmoid\n";
  // The fixed start gives the same network at each call, so a test can build it again and compare
  // it with what was read.
  std::uint32_t state = 12345;
  for (int link = 0; link < 8000; ++link) {
    // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus.
    state = state * 134775813u + 1;
    // Dividing by 2 to the power of 32 gives a value from 0 up to 1, which becomes a weight from
    // -3 to 3; 0.75, for example, gives 1.5. Such digits compress badly, which makes the genes
    // large.
    text += "C " + std::to_string(link) + " : " + std::to_string(link % 4) + " -> 4 " +
            std::to_string(static_cast<double>(state) / 4294967296.0 * 6 - 3) + "\n";
  }
  return text;
}

TPixelBuffer SmallPicture() {
  TPixelBuffer bitmap(8, 6);
  bitmap.Clear(Color32(10, 20, 30));
  return bitmap;
}

std::string Crc(std::string_view typeAndData) {
  // Covers the chunk's type and data but not its length, as PNG demands.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                          static_cast<uInt>(typeAndData.size()));
  std::string bytes;
  // PNG stores numbers with the highest byte first; the cast keeps the lowest 8 bits of each
  // shifted value.
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(crc >> shift);
  return bytes;
}

std::string BigEndian32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  return bytes;
}

std::string Compressed(std::string_view text) {
  // The largest size the result can have. compress2 then sets size to what it really used, and the
  // string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 1);
  packed.resize(size);
  return packed;
}

// The pictures every case starts from, made once.
struct TSamples {
  std::string Png;
  std::string Jpeg;
  // Genes in two or more segments.
  std::string LargeJpeg;
  std::string WebP;
  TPixelBuffer Picture = SmallPicture();
};

// Null until SetUpTestSuite has run, so the functions in the table must not be called earlier.
const TSamples* Samples = nullptr;

std::pair<std::uint64_t, std::uint64_t> GenesPlace(const std::string& picture,
                                                   std::size_t index = 0) {
  // Gives the offset and length of a whole chunk or segment, header included. An index that is not
  // there throws instead of reading past the list.
  return FindPictureGenes(TPictureMemory(picture)).Places.at(index);
}

// The PNG with its genes chunk replaced by one of this data.
std::string PngWithChunkData(const std::string& data) {
  std::string bytes = Samples->Png;
  const auto [at, length] = GenesPlace(bytes);
  // Length and checksum are made to fit the new data, so the reader gets past them and meets the
  // damage inside.
  const std::string typeAndData = "iTXt" + data;
  bytes.replace(
      at, length,
      BigEndian32(static_cast<std::uint32_t>(data.size())) + typeAndData + Crc(typeAndData));
  return bytes;
}

// The data of the sample's genes chunk: keyword, flags, empty language
// fields, then the stream.
std::string PngChunkData() {
  const auto [at, length] = GenesPlace(Samples->Png);
  // Skips 4 bytes of length and 4 of type; the 12 also takes off the 4 bytes of checksum at the
  // end.
  return Samples->Png.substr(at + 8, length - 12);
}

// The keyword's 16 characters and its NUL, then the compression flag and method, then the NULs
// that end two empty fields: 21 bytes in all.
constexpr std::size_t PngStreamStart = 17 + 2 + 2;

// The chunk itself is sound here, so the reader's complaint has to come from the text.
std::string PngWithText(const std::string& text) {
  return EncodeImage(Samples->Picture, TImageFileFormat::ifPNG, text);
}

// The first stands for ENoPictureGenes, a picture that simply carries no genes; the second for
// genes that are there but cannot be used.
enum TExpected { exNoGenes, exRefused };

struct TDamage {
  const char* Name;
  // A function and not the bytes themselves, because the table is set up before the samples exist.
  std::string (*Make)();
  TExpected Expected;
  // The whole message for exNoGenes, a part of it for exRefused.
  const char* Message;
};

// GoogleTest finds this by its name and uses it to show a failing row.
void PrintTo(const TDamage& damage, std::ostream* stream) {
  *stream << damage.Name;
}

// The sample network XML with one piece of text replaced.
std::string NetworkWith(const std::string& from, const std::string& to) {
  TTestPopulation population;
  auto genotype = GenotypeFromText(population, SmallGenes);
  std::string text = NetworkXml(*genotype, TPictureOptions());
  const std::size_t at = text.find(from);
  // Without this a change in the writer would leave a row with undamaged text. Only the first
  // occurrence is replaced, so the search text must lead to the intended element.
  if (at == std::string::npos) throw std::logic_error("no '" + from + "' in the sample");
  return text.replace(at, from.size(), to);
}

const TDamage Damages[] = {
    // PNG chunks.
    {"PngChecksum",
     [] {
       std::string bytes = Samples->Png;
       // Flips one bit in the stream and leaves the checksum as it was, so the checksum has to
       // catch it before unpacking starts.
       bytes[GenesPlace(bytes).first + 8 + PngStreamStart + 3] ^= 0x40;
       return bytes;
     },
     exRefused, "the checksum of their PNG chunk does not match"},
    {"PngCutInsideTheChunk",
     [] { return Samples->Png.substr(0, GenesPlace(Samples->Png).first + 30); }, exRefused,
     "the picture ends inside them"},
    {"PngStreamDamaged",
     [] {
       std::string data = PngChunkData();
       // Starts behind the 2 header bytes of the zlib stream, so the damage lies in the packed
       // data. The checksum is then made anew, which leaves the discovery to unpacking.
       for (std::size_t i = PngStreamStart + 2; i < data.size(); i += 3) data[i] ^= 0x5A;
       return PngWithChunkData(data);
     },
     exRefused, "they do not unpack"},
    {"PngStreamCutShort",
     [] {
       const std::string data = PngChunkData();
       return PngWithChunkData(data.substr(0, PngStreamStart + (data.size() - PngStreamStart) / 2));
     },
     exRefused, "they do not unpack"},
    {"PngLengthOfGigabytes",
     [] {
       std::string bytes = Samples->Png;
       // Only the length field changes, to 1 GB. The claim has to be refused as too large,
       // although the picture also ends long before that.
       bytes.replace(GenesPlace(bytes).first, 4, BigEndian32(0x40000000u));
       return bytes;
     },
     exRefused, "more than the 16 MB a picture can carry"},
    {"PngStreamOfSeventeenMegabytes",
     [] {
       // The keyword contains NULs, so its length is given explicitly. 17 MB of blanks pack into
       // little, so the limit has to be applied to the unpacked size.
       return PngWithChunkData(std::string("org.visaro.genes\0\1\0\0\0", PngStreamStart) +
                               Compressed(std::string(17 << 20, ' ')));
     },
     exRefused, "unpack to more than the 16 MB"},
    {"PngUnknownCompression",
     [] {
       std::string data = PngChunkData();
       // Byte 17 is the compression flag and byte 18 the method.
       data[18] = 1;
       return PngWithChunkData(data);
     },
     exRefused, "unknown compression"},
    {"PngNoLanguageFields",
     [] { return PngWithChunkData(std::string("org.visaro.genes\0\1\0", 19)); }, exRefused,
     "lacks its language fields"},
    {"PngCutBeforeTheChunk", [] { return Samples->Png.substr(0, 20); }, exNoGenes,
     "This picture holds no Visaro network"},
    // The network XML inside a sound chunk.
    {"XmlCutInHalf",
     [] {
       // Replacing nothing with nothing returns the sample's text unchanged.
       const std::string text = NetworkWith("", "");
       return PngWithText(text.substr(0, text.size() / 2));
     },
     exRefused, "(its genes): line "},
    {"XmlOfAnotherKind", [] { return PngWithText("<Picture/>"); }, exRefused,
     "the root element is 'Picture', not 'Genotype' or 'VisaroNetwork'"},
    {"XmlOfALaterForm", [] { return PngWithText(NetworkWith("Format=\"1\"", "Format=\"2\"")); },
     exRefused, "which a later Visaro reads"},
    {"XmlWithoutFormat", [] { return PngWithText(NetworkWith(" Format=\"1\"", "")); }, exRefused,
     "the network's Format '' is no whole number"},
    {"XmlBadBias",
     [] {
       return PngWithText(NetworkWith("NodeType=\"input\"", "NodeType=\"input\" Bias=\"often\""));
     },
     exRefused, "Node element 1, attribute Bias: 'often' is neither True nor False"},
    {"XmlWithoutGenotype",
     [] { return PngWithText("<VisaroNetwork Format=\"1\"><Options/></VisaroNetwork>"); },
     exRefused, "the network has no Genotype element"},
    {"XmlBadOption",
     [] {
       return PngWithText(NetworkWith("<UseColor>False</UseColor>", "<UseColor>maybe</UseColor>"));
     },
     exRefused, "the option UseColor: 'maybe' is neither True nor False"},
    {"XmlIterationsBeyondReason",
     [] {
       // The number still fits into 32 bits, so it is the range check that refuses it and not an
       // overflow.
       return PngWithText(NetworkWith("<ActivationIterations>4</ActivationIterations>",
                                      "<ActivationIterations>2000000000</ActivationIterations>"));
     },
     exRefused, "the option ActivationIterations: '2000000000' is no whole number from -1 to 1000"},
    {"XmlBadNodeID", [] { return PngWithText(NetworkWith("<Node ID=\"0\"", "<Node ID=\"zero\"")); },
     exRefused, "Node element 1, attribute ID: 'zero' is not a valid integer value"},
    {"XmlUnknownTransferFunction",
     [] {
       // The node type is part of the search so that the output node is hit and not an earlier
       // one.
       return PngWithText(NetworkWith("TransferFunction=\"Sigmoid\" NodeType=\"output\"",
                                      "TransferFunction=\"Wobble\" NodeType=\"output\""));
     },
     exRefused, "the transfer function 'Wobble' is not registered"},
    {"XmlBadEnabled",
     [] { return PngWithText(NetworkWith("Enabled=\"False\"", "Enabled=\"perhaps\"")); }, exRefused,
     "Link element 3, attribute Enabled: 'perhaps' is neither True nor False"},
    {"XmlDelayBeyondTheDelayLine",
     [] { return PngWithText(NetworkWith("Delay=\"1\"", "Delay=\"9\"")); }, exRefused,
     "Link element 2, attribute Delay: 9 is out of range (0 to 5)"},
    {"XmlWeightNotFinite",
     [] { return PngWithText(NetworkWith("<Weight>2.5</Weight>", "<Weight>1E999</Weight>")); },
     exRefused, "Weight '1E999' is not a finite number"},
    {"XmlBadLineage",
     [] {
       // The replacement ends with the text that was searched for, so the lineage goes in front of
       // an intact Genotype element.
       return PngWithText(
           NetworkWith("<Genotype",
                       "<Lineage><History Session=\"-1\" Generation=\"2\" Number=\"1\" "
                       "Parent=\"0\" Image=\"1\"/></Lineage><Genotype"));
     },
     exRefused, "the lineage's Session '-1' is no whole number of 0 or more"},
    // JPEG segments.
    {"JpegSegmentMissing",
     [] {
       std::string bytes = Samples->LargeJpeg;
       // Index 1 is the second segment; the first stays and still says that there are two.
       const auto [at, length] = GenesPlace(bytes, 1);
       return bytes.erase(at, length);
     },
     exRefused, "only 1 of their 2 JPEG segments are there"},
    {"JpegSegmentTwice",
     [] {
       std::string bytes = Samples->LargeJpeg;
       const auto [at, length] = GenesPlace(bytes, 0);
       return bytes.insert(at, bytes.substr(at, length));
     },
     exRefused, "JPEG segment 1 of 2 comes twice"},
    {"JpegSegmentNumberedBeyondItsCount",
     [] {
       std::string bytes = Samples->LargeJpeg;
       // Past 4 bytes of marker and length and the 17 bytes ahead of the segment's number, the 2
       // becomes a 3.
       bytes[GenesPlace(bytes, 1).first + 4 + 17] = 3;
       return bytes;
     },
     exRefused, "a JPEG segment is numbered 3 of 2"},
    {"JpegCutInsideTheSegment",
     [] { return Samples->Jpeg.substr(0, GenesPlace(Samples->Jpeg).first + 40); }, exRefused,
     "the picture ends inside them"},
    {"JpegStreamDamaged",
     [] {
       std::string bytes = Samples->Jpeg;
       const auto [at, length] = GenesPlace(bytes);
       // Skips marker and length, the 19 bytes up to the stream and the stream's own 2 header
       // bytes.
       for (std::uint64_t i = at + 4 + 19 + 2; i < at + length; i += 3) bytes[i] ^= 0x5A;
       return bytes;
     },
     exRefused, "they do not unpack"},
    // WebP chunks.
    {"WebPCutInsideTheChunk",
     [] { return Samples->WebP.substr(0, GenesPlace(Samples->WebP).first + 20); }, exRefused,
     "the picture ends inside them"},
    {"WebPChunkOfGigabytes",
     [] {
       std::string bytes = Samples->WebP;
       const std::uint64_t at = GenesPlace(bytes).first + 4;
       // WebP stores lengths with the lowest byte first, so these bytes mean 0x40000000. The
       // explicit 4 is needed because the text begins with a NUL.
       bytes.replace(at, 4, std::string("\0\0\0\x40", 4));
       return bytes;
     },
     exRefused, "more than the 16 MB a picture can carry"},
    {"WebPStreamDamaged",
     [] {
       std::string bytes = Samples->WebP;
       const auto [at, length] = GenesPlace(bytes);
       // 8 bytes of chunk header and 2 of the stream's own.
       for (std::uint64_t i = at + 10; i < at + length; i += 3) bytes[i] ^= 0x5A;
       return bytes;
     },
     exRefused, "they do not unpack"},
    // Neither a picture nor network XML.
    {"Empty", [] { return std::string(); }, exRefused,
     "is neither a PNG, JPEG or WebP picture nor a network's XML file"},
    {"PlainText", [] { return std::string("a network, honestly"); }, exRefused,
     "is neither a PNG, JPEG or WebP picture nor a network's XML file"},
    {"GifPicture", [] { return std::string("GIF89a\x01\0\x01\0\0\0\0;", 14); }, exRefused,
     "is neither a PNG, JPEG or WebP picture nor a network's XML file"},
    {"FavoritesStore",
     [] { return std::string("<Genotypes><Collection Name=\"a\"/></Genotypes>"); }, exRefused,
     "the root element is 'Genotypes', not 'Genotype' or 'VisaroNetwork': it is a "
     "favourites store"},
};

class PictureGenesDamageTest : public testing::TestWithParam<TDamage> {
 protected:
  static void SetUpTestSuite() {
    RegisterGaussianTransferFunction();
    // Static, so that the pointer set at the end stays valid for later tests.
    static TSamples samples;
    // The parameterised tests and the plain ones are two suites to GoogleTest, so this function
    // runs for both; the second run keeps the samples.
    if (Samples != nullptr) return;
    TTestPopulation population;
    population.ActivationIterations = 4;
    auto small = GenotypeFromText(population, SmallGenes);
    const std::string genes = NetworkXml(*small, TPictureOptions());
    samples.Png = EncodeImage(samples.Picture, TImageFileFormat::ifPNG, genes);
    samples.Jpeg = EncodeImage(samples.Picture, TImageFileFormat::ifJPEG, genes);
    auto large = GenotypeFromText(population, LargeGenes());
    samples.LargeJpeg = EncodeImage(samples.Picture, TImageFileFormat::ifJPEG,
                                    NetworkXml(*large, TPictureOptions()));
    const TScratchFolder scratch;
    const TNoise noise(ImageNoiseSeed);
    TRenderOptions options;
    auto frames = MakeSweepFrames(*small, 0, -1, 1, noise, options);
    TAnimationExportRequest request;
    // The scratch folder ends with this function, so the clip has to be read into memory before
    // that.
    request.FileName = scratch.File("clip.webp");
    request.Width = 8;
    request.Height = 6;
    request.Timing = {2, 12, aeLinear, false};
    request.Genes = genes;
    ExportAnimation(*frames, request);
    samples.WebP = ReadBytes(request.FileName);
    // Set last, so that the tests never see half-made samples.
    Samples = &samples;
  }

  void SetUp() override {
    Population.ActivationIterations = 4;
    // Differs from the networks in the samples, so genes taken over in part would show.
    Genotype = GenotypeFromText(Population, "I 0\nO 1 Gaussian\nC 0 : 0 -> 1 0.25\n");
  }

  // Reads Bytes as a file or as bytes: it fails as the case says and leaves
  // the genotype and the population alone.
  void ExpectRefused(const std::function<void()>& read, const std::string& way) {
    // Needs a parameter, so the plain tests of this fixture must not call this helper.
    const TDamage& damage = GetParam();
    const std::string genes = ExactGenesText(*Genotype);
    const std::int32_t nextNode = Population.NextNodeID;
    const std::int32_t nextInnovation = Population.NextInnovation;
    try {
      read();
      // Does not end the function, so the state is still compared after a read that wrongly
      // succeeded.
      ADD_FAILURE() << way << ": read without complaint";
    } catch (const ENoPictureGenes& error) {
      EXPECT_EQ(damage.Expected, exNoGenes) << way << ": " << error.what();
      EXPECT_STREQ(error.what(), damage.Message) << way;
    } catch (const std::exception& error) {
      EXPECT_EQ(damage.Expected, exRefused) << way << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(damage.Message), std::string::npos)
          << way << ": " << error.what();
    }
    // The exact text shows even a small change in a weight, and the counters show IDs used up by a
    // read that was given up.
    EXPECT_EQ(ExactGenesText(*Genotype), genes) << way;
    EXPECT_EQ(Population.NextNodeID, nextNode) << way;
    EXPECT_EQ(Population.NextInnovation, nextInnovation) << way;
  }

  TTestPopulation Population;
  std::unique_ptr<TGenotype> Genotype;
  TScratchFolder Scratch;
};

TEST_P(PictureGenesDamageTest, IsRefusedWithItsReasonAndChangesNothing) {
  const std::string bytes = GetParam().Make();
  // Both ways share one genotype, so the second also starts from what the first left behind.
  ExpectRefused([&] { ReadGenesFromBytes(bytes, "pasted", *Genotype); }, "bytes");
  WriteBytes(Scratch.File("damaged"), bytes);
  ExpectRefused([&] { ReadGenesFromFile(Scratch.File("damaged"), *Genotype); }, "file");
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureGenesDamageTest, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<TDamage>& test) {
                           return std::string(test.param.Name);
                         });

TEST_F(PictureGenesDamageTest, GenesOverSeveralJpegSegmentsReadBackWhole) {
  const TFoundGenes found = FindPictureGenes(TPictureMemory(Samples->LargeJpeg));
  // A JPEG segment has a 16-bit length, so genes beyond 64 KB need a second one.
  EXPECT_EQ(found.Places.size(), 2u);
  TTestPopulation population;
  // Built again from the same fixed start, this is the same network that went into the sample.
  auto large = GenotypeFromText(population, LargeGenes());
  TGenotype read(&Population);
  ReadGenesFromBytes(Samples->LargeJpeg, "large.jpg", read);
  EXPECT_EQ(ExactGenesText(read), ExactGenesText(*large));
}

TEST_F(PictureGenesDamageTest, FilesThatCannotBeReadSaySo) {
  const std::filesystem::path folder = Scratch.Path() / "a folder.png";
  std::filesystem::create_directory(folder);
  const std::filesystem::path large = Scratch.Path() / "large.xml";
  WriteBytes(large, "<");
  // Fills up with zeros to 17 times 1048576 bytes, which the message gives as 17.0 MB.
  std::filesystem::resize_file(large, 17 << 20);
  const struct {
    std::string File;
    const char* Message;
  } cases[] = {
      {Scratch.File("missing.png"), "No such file or directory"},
      {folder.string(), "a folder.png\" is a folder, not a file"},
      {"/dev/null", "\"/dev/null\" is not a regular file"},
      {large.string(), "large.xml is 17.0 MB, more than a network's XML file can be"},
  };
  for (const auto& c : cases) {
    try {
      ReadGenesFromFile(c.File, *Genotype);
      ADD_FAILURE() << c.File;
    } catch (const EPictureGenesError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
    }
  }
}

TEST_F(PictureGenesDamageTest, GenesTooLargeToCarryAreRefusedBeforeWriting) {
  const std::string file = Scratch.File("too large.png");
  // One byte more than 16 MB, the smallest size that has to be refused.
  EXPECT_THROW(SaveImage(Samples->Picture, file, std::string((16 << 20) + 1, ' ')),
               EImageFileError);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
