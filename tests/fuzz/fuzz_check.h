// What a fuzz target asserts about a reader's result: a broken promise ends
// the program like a memory error, so the fuzzer and the corpus replay both
// report it with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define VX_FUZZ_CHECK(cond)                                                       \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size);
