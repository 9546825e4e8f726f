#pragma once
// A second build of a hot function for x86-64 processors with BMI2 and
// AVX2, chosen at run time: BMI2's shifts by a variable count are one
// instruction taking any register (the plain ones go through CL and update
// the flags), and AVX2 moves 32 bytes at a time. VELMORA_BMI2_VARIANT is 1
// where the second build exists; the function to build twice is marked
// VELMORA_BMI2_TARGET in that build.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_BMI2_VARIANT 1
#define VELMORA_BMI2_TARGET __attribute__((target("bmi2,avx2")))

namespace velmora::opc {

inline bool cpu_has_bmi2_and_avx2() {
  static const bool yes = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace velmora::opc
#else
#define VELMORA_BMI2_VARIANT 0
#endif
