// What the picture fuzzer does with one input: the bytes of a file a drop
// or a paste hands over (a picture with or without genes, network XML,
// anything), read through the reader the program and visaro-cli use.
//
// An input passes when everything refused is refused with the reader's own
// errors (EPictureGenesError, EXmlError, EConvertError, EListError) and
// leaves the genotype and its population as they were, and everything
// accepted writes again to network XML that reads back to the same, also
// from a picture that carries it.
#pragma once

#include <string_view>

void ReadPictureBytes(std::string_view bytes);
