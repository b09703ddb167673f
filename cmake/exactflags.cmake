# exactflags.cmake -- refuses, at configure time, the compiler flags and targets under which the
# flight's arithmetic would no longer be the program's. Included by CMakeLists.txt after project().
#
# Each flag lets the compiler or the start-up code change results that the flight relies on bit for
# bit: reassociated or contracted operations, NaNs and infinities assumed away, subnormal numbers
# flushed to zero by a start-up object, the x87's double rounding for double arithmetic.
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)   # if(IN_LIST), also when run as a script by the tests
set(AEROVANT_INEXACT_FLAGS
  "-ffast-math|fast math: reassociates, contracts and links a start-up object that flushes subnormals to zero"
  "-Ofast|it turns on -ffast-math"
  "-ffp-contract=fast|fuses a multiply and an add into one rounding"
  "-ffp-contract=on|fuses a multiply and an add into one rounding"
  "-funsafe-math-optimizations|reassociates and links the start-up object that flushes subnormals to zero"
  "-fassociative-math|reassociates sums and products"
  "-freciprocal-math|replaces divisions by multiplications with a reciprocal"
  "-ffinite-math-only|assumes there are no NaNs or infinities"
  "-fno-signed-zeros|ignores the sign of zero"
  "-mdaz-ftz|flushes subnormals to zero"
  "-mfpmath=387|computes double arithmetic in the x87's wider registers, rounding twice")
set(AEROVANT_CHECKED_FLAG_VARIABLES CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS
  CMAKE_SHARED_LINKER_FLAGS CMAKE_STATIC_LINKER_FLAGS)
if(CMAKE_BUILD_TYPE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _aerovant_config)
  list(APPEND AEROVANT_CHECKED_FLAG_VARIABLES CMAKE_C_FLAGS_${_aerovant_config} CMAKE_CXX_FLAGS_${_aerovant_config}
    CMAKE_EXE_LINKER_FLAGS_${_aerovant_config})
endif()
foreach(_aerovant_variable IN LISTS AEROVANT_CHECKED_FLAG_VARIABLES)
  separate_arguments(_aerovant_words UNIX_COMMAND "${${_aerovant_variable}}")
  foreach(_aerovant_entry IN LISTS AEROVANT_INEXACT_FLAGS)
    string(FIND "${_aerovant_entry}" "|" _aerovant_bar)
    string(SUBSTRING "${_aerovant_entry}" 0 ${_aerovant_bar} _aerovant_flag)
    math(EXPR _aerovant_after "${_aerovant_bar} + 1")
    string(SUBSTRING "${_aerovant_entry}" ${_aerovant_after} -1 _aerovant_why)
    if("${_aerovant_flag}" IN_LIST _aerovant_words)
      message(FATAL_ERROR "Aerovant cannot be built exact with ${_aerovant_flag} in ${_aerovant_variable}: "
        "${_aerovant_why}. The flight's numbers are defined bit for bit (docs/exactness.md); remove the flag.")
    endif()
  endforeach()
endforeach()

# 32-bit x86: the exact arithmetic uses 128-bit integers, which the compilers have only on 64-bit
# targets. (WebAssembly is 32-bit as well, and has them; Emscripten's toolchain calls its processor x86.)
if(NOT EMSCRIPTEN AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86|X86|x86_32)$")
  message(FATAL_ERROR "Aerovant does not build for 32-bit x86 (${CMAKE_SYSTEM_PROCESSOR}): its exact arithmetic "
    "needs 128-bit integers, which compilers give only on 64-bit targets. Build for x86-64, AArch64 or WebAssembly.")
endif()
cmake_policy(POP)
