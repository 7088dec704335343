// What the history fuzzer does with one input: the bytes of a history file,
// read through the database reader the program and visaro-cli use, or (when
// they do not begin as an SQLite file does) a packing of genotypes.
//
// An input passes when everything refused is refused with the history's own
// errors (EHistoryError, EConvertError, EListError), and every packing that
// unpacks packs again to genotypes that unpack the same.
#pragma once

#include <string_view>

// Registers what the reader looks up; may be called any number of times.
void PrepareHistoryFuzzing();

void ReadHistoryBytes(std::string_view bytes);
