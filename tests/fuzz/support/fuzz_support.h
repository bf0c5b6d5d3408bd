// What the fuzz targets share: the property check that aborts, the split of
// one input into pieces, a scratch folder per process, and writing and
// reading whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every target defines this; libFuzzer (or the replay driver) calls it once per
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A broken property is a finding: say which one and abort, so libFuzzer keeps
// the input as a crash.
#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) FuzzPropertyBroken(#condition, __FILE__, __LINE__);  \
  } while (0)

[[noreturn]] void FuzzPropertyBroken(const char* condition, const char* file, int line);

// Inputs that carry several texts (datagrams, replies of several connections)
// separate them with this line; the dictionaries list it.
inline constexpr char kPieceSeparator[] = "\n--8<--\n";

// The pieces of an input between separators; an input without one is one
// piece, an empty input none.
std::vector<std::string> SplitPieces(const uint8_t* data, size_t size);

// A path in a folder of this process, made on first use and removed with its
// contents when the process ends normally.
std::string FuzzScratchPath(const std::string& name);

// Replaces the file's contents; false on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The file's contents; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
