// Runs a fuzz target without the fuzzing engine, over inputs named on the command line: each
// argument is a file, or a directory whose files are run in name order. An input that breaks
// the target ends the process as the target ends it (a trap, an abort, a sanitizer report),
// after its name was printed; so the committed seed corpus of every target runs as a
// regression test in the ordinary build.
#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.empty()) {
    fprintf(stderr, "no inputs to run\n");
    return 2;
  }
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    printf("%s\n", path.filename().c_str());
    fflush(stdout);
    // The engine never hands over a null pointer, even for an empty input.
    static const uint8_t EMPTY = 0;
    const uint8_t* data = bytes.empty() ? &EMPTY : reinterpret_cast<const uint8_t*>(bytes.data());
    LLVMFuzzerTestOneInput(data, bytes.size());
  }
  printf("%zu inputs ran\n", inputs.size());
  return 0;
}
