#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/** libFuzzer's entry point: one input per call; returns 0. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** Ends the run on a broken promise, so libFuzzer keeps the input that broke it. */
#define FUZZ_CHECK(condition)                                                                 \
 do                                                                                           \
 {                                                                                            \
  if (! (condition))                                                                          \
  {                                                                                           \
   std::fprintf (stderr, "FUZZ_CHECK failed: %s at %s:%d\n", #condition, __FILE__, __LINE__); \
   std::abort();                                                                              \
  }                                                                                           \
 } while (false)
