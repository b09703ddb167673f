# exact_flags.cmake -- cmake -DSOURCE=DIR -DSCRATCH=DIR -P exact_flags.cmake: the configure step refuses
# the flags and targets it cannot keep exact, naming the flag, and accepts the ordinary ones.
set(failures 0)
function(expect what status output pattern)
  if(pattern STREQUAL "")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${what}: refused, but it should be accepted:\n${output}")
    endif()
  elseif(status EQUAL 0 OR NOT output MATCHES "${pattern}")
    message(SEND_ERROR "${what}: expected a refusal matching '${pattern}', got status ${status}:\n${output}")
  endif()
endfunction()

# The rule itself, over a table of flags and targets (script mode: the variables as a configure sets them).
foreach(case
    "CMAKE_CXX_FLAGS=-O2 -Ofast|cannot be built exact with -Ofast in CMAKE_CXX_FLAGS"
    "CMAKE_C_FLAGS=-ffast-math|with -ffast-math in CMAKE_C_FLAGS"
    "CMAKE_EXE_LINKER_FLAGS=-ffast-math|with -ffast-math in CMAKE_EXE_LINKER_FLAGS"
    "CMAKE_CXX_FLAGS=-ffp-contract=fast|with -ffp-contract=fast"
    "CMAKE_CXX_FLAGS=-g -funsafe-math-optimizations|with -funsafe-math-optimizations"
    "CMAKE_CXX_FLAGS=-mfpmath=387|with -mfpmath=387"
    "CMAKE_CXX_FLAGS=-O2 -g -march=native -fno-omit-frame-pointer|"
    "CMAKE_CXX_FLAGS=-ffp-contract=off -fno-fast-math|"
    "CMAKE_SYSTEM_PROCESSOR=i686;CMAKE_SIZEOF_VOID_P=4|does not build for 32-bit x86 \\(i686\\)"
    "CMAKE_SYSTEM_PROCESSOR=wasm32;CMAKE_SIZEOF_VOID_P=4|"
    "CMAKE_SYSTEM_PROCESSOR=x86;CMAKE_SIZEOF_VOID_P=4;EMSCRIPTEN=1|"
    "CMAKE_SYSTEM_PROCESSOR=aarch64;CMAKE_SIZEOF_VOID_P=8|")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} settings)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 pattern)
  set(defines "")
  foreach(setting IN LISTS settings)
    list(APPEND defines "-D${setting}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} ${defines} -P ${SOURCE}/cmake/exactflags.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect("${settings}" "${status}" "${out}${err}" "${pattern}")
endforeach()

# The whole configure step with the flag of a real report: -Ofast in the user's flags.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -DCMAKE_CXX_FLAGS=-Ofast -DBUILD_TESTING=OFF
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("configure with -Ofast" "${status}" "${out}${err}" "cannot be built exact with -Ofast")
file(REMOVE_RECURSE ${SCRATCH})
