# Helpers shared by every folder: deliverables, tests, fuzz targets.
include(GenerateExportHeader)

set(VT_EXPORT_DIR ${CMAKE_BINARY_DIR}/exports)
set(VT_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

# Warnings and include paths of our own code (not of third-party code).
function(vt_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${VT_EXPORT_DIR})
endfunction()

# The standard headers that our sources include nearly everywhere: a hundred thousand
# lines parsed again by every source, a fifth of its build even in a grouped one.
set(VT_STD_PCH_HEADERS)
foreach(header algorithm atomic chrono cmath cstdint cstring deque filesystem functional list map
               memory mutex optional set string thread unordered_map variant vector)
  list(APPEND VT_STD_PCH_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
endforeach()

# The Qt and standard headers that GUI code includes everywhere; parsing them is most of
# the time a GUI source takes to build.
set(VT_QT_PCH_HEADERS ${VT_STD_PCH_HEADERS})
foreach(header QApplication QEvent QFont QFontMetrics QImage QKeyEvent QMouseEvent QPainter
               QPainterPath QPointer QRegion QString QTimer QWidget)
  list(APPEND VT_QT_PCH_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
endforeach()

# `vt_reuse_pch(<target> <host> <whose> <headers> [links...])`: the target takes precompiled
# headers built once by a host of their own, with our options (and the links given), and
# reused by each target that asks (the headers take a second or more of every source's
# build). The host is a library, or a program when VT_PCH_HOST_PROGRAM is set (programs are
# built position-independent as executables, not as libraries). -Winvalid-pch (an error
# with -Werror) says if the compiler would not take them for a target.
function(vt_reuse_pch target host whose headers)
  if(NOT TARGET ${host})
    set(source ${CMAKE_BINARY_DIR}/${host}.cpp)
    if(NOT EXISTS ${source})
      set(text "// Builds the precompiled headers ${whose} share.\n")
      if(VT_PCH_HOST_PROGRAM)
        string(APPEND text "int main() { return 0; }\n")
      endif()
      file(WRITE ${source} "${text}")
    endif()
    if(VT_PCH_HOST_PROGRAM)
      add_executable(${host} ${source})
      set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    else()
      add_library(${host} STATIC ${source})
    endif()
    vt_defaults(${host})
    target_link_libraries(${host} PRIVATE ${ARGN})
    target_compile_options(${host} PRIVATE -Winvalid-pch)
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# The standard headers, for the libraries without Qt.
function(vt_use_core_pch target)
  vt_reuse_pch(${target} vt_core_pch "the libraries without Qt" "${VT_STD_PCH_HEADERS}")
endfunction()

# The Qt and standard headers, for the GUI libraries.
function(vt_use_gui_pch target)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  vt_reuse_pch(${target} vt_gui_pch "the GUI libraries" "${VT_QT_PCH_HEADERS}" Qt6::Widgets)
endfunction()

# Sources built several in one unit: the groups of cmake/UnityGroups.cmake (written by
# scripts/unity-groups, which says when to run it again). A library's sources share most of
# their headers, and parsing them once per group instead of once per source is most of the
# build's time; a source no group names builds alone. VT_UNITY=OFF builds every one alone.
option(VT_UNITY "Build the grouped sources of cmake/UnityGroups.cmake in one unit each" ON)
function(vt_unity_group target group)
  if(NOT VT_UNITY OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(grouped ${target} UNITY_BUILD)
  if(NOT grouped)
    # An unnamed namespace's type in a class of another source of the unit is no fault here.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE sources)
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
                              PROPERTIES UNITY_GROUP "${target}_${group}")
endfunction()

# vt_add_deliverable(<target> SHARED|STATIC|MODULE|EXECUTABLE [SOURCES ...] [LINKS ...])
# A library gets <target>_export.h with <TARGET>_EXPORT. A target without sources yet
# is built from an empty generated source, so that the link graph exists from the start.
function(vt_add_deliverable target kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// ${target} has no code yet.\n")
    endif()
    set(sources ${empty})
  endif()
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${sources})
  else()
    add_library(${target} ${kind} ${sources})
    string(TOUPPER ${target} upper)
    string(TOLOWER ${target} lower)
    generate_export_header(${target} BASE_NAME ${upper}
                           EXPORT_FILE_NAME ${VT_EXPORT_DIR}/${lower}_export.h)
  endif()
  vt_defaults(${target})
  if(ARG_LINKS)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  endif()
  if("Qt6::Widgets" IN_LIST ARG_LINKS)
    vt_use_gui_pch(${target})
  else()
    vt_use_core_pch(${target})
  endif()
endfunction()

# Headers that nearly every test includes and none of ours changes, for C++ sources only
# (a test may compile a C source beside them).
set(VT_TEST_PCH_HEADERS ${VT_STD_PCH_HEADERS})
foreach(header gtest/gtest.h gmock/gmock.h)
  list(APPEND VT_TEST_PCH_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
endforeach()

# What every test binary's code is built with. Test code is assertions around calls into
# optimised libraries: unoptimised and with line tables only it builds in a third of the
# time. Sources build a few at a time in one unit (a third less work); a fixture in an
# unnamed namespace is then in an included file, which GCC would warn about. All of it is
# position-independent as Qt's users must be, so that one precompiled header fits all.
function(vt_test_compile_options target)
  vt_defaults(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0 -g1>
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage> -Winvalid-pch -fPIC)
endfunction()

# The precompiled headers of the test binaries: built once per label by a host program of
# their own and reused by every test binary of the label (the headers are most of what a
# test source takes to build, and forty copies of them were a quarter of a fresh build).
# The host is built with the tests' own options, so the compiler accepts its header for
# them; -Winvalid-pch (an error with -Werror) says so if ever it would not.
function(vt_add_test_pch_host label)
  set(host vt_test_pch_${label})
  set(source ${CMAKE_BINARY_DIR}/${host}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Builds the precompiled headers the ${label} tests share.\nint main() { return 0; }\n")
  endif()
  add_executable(${host} ${source})
  vt_test_compile_options(${host})
  set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  if(label STREQUAL "gui")
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    target_link_libraries(${host} PRIVATE Qt6::Widgets)
    target_precompile_headers(${host} PRIVATE ${VT_TEST_PCH_HEADERS} ${VT_QT_PCH_HEADERS})
  else()
    target_precompile_headers(${host} PRIVATE ${VT_TEST_PCH_HEADERS})
  endif()
endfunction()

# vt_add_test(<name> LABEL core|gui [THREADS] [TIMEOUT <seconds>] SOURCES ... [LINKS ...])
# One test binary per deliverable or folder. CTest runs each binary whole, its cases in a
# new random order every run (the seed is printed first); every case has its own program
# folder and empty stores (see testsupport/TestMain.cpp), so a case that leans on what
# another left fails. One case: GTEST_FILTER=Suite.Case ctest -R <binary>. THREADS marks a
# binary whose tests start threads of ours (std::thread, boost::thread, a UI-thread runner,
# a loopback server, a driver's or a client's worker): label `threads`, which the
# ThreadSanitizer run takes. TIMEOUT (300 s unless given; three times that in a sanitizer
# build) bounds the whole binary's run.
function(vt_add_test name)
  cmake_parse_arguments(ARG "THREADS" "LABEL;TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(VT_SANITIZE OR VT_TSAN)
    # Instrumented code runs several times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  if(NOT ARG_LABEL MATCHES "^(core|gui)$")
    message(FATAL_ERROR "vt_add_test(${name}): LABEL must be core or gui")
  endif()
  if(NOT TARGET vt_test_pch_${ARG_LABEL})
    vt_add_test_pch_host(${ARG_LABEL})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  vt_test_compile_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VT_TEST_DIR}
                                           UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  target_link_libraries(${name} PRIVATE vt_testmain ${ARG_LINKS})
  target_precompile_headers(${name} REUSE_FROM vt_test_pch_${ARG_LABEL})
  set(env "TZ=Asia/Shanghai")
  if(ARG_LABEL STREQUAL "gui")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(labels ${ARG_LABEL})
  if(ARG_THREADS)
    list(APPEND labels threads)
  endif()
  set(command $<TARGET_FILE:${name}> --gtest_shuffle --gtest_brief=1)
  if(VT_SANITIZE)
    # LeakSanitizer's tracer itself fails now and then at exit; see the script.
    list(PREPEND command ${PROJECT_SOURCE_DIR}/scripts/lsan-retry)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
  set_property(GLOBAL APPEND PROPERTY VT_SANITIZER_CHECKS ${name})
  if(ARG_THREADS)
    set_property(GLOBAL APPEND PROPERTY VT_THREAD_CHECKS ${name})
  endif()
endfunction()

# vt_add_resources(<target> <qrc> ...)
# The pictures and texts of Qt resource files, compiled once into an object library whose
# objects whatever links <target> takes whole: a static library would drop them, since
# nothing refers to them by name.
function(vt_add_resources target)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  qt_add_resources(sources ${ARGN})
  add_library(${target}_resources OBJECT ${sources})
  set_target_properties(${target}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target}_resources PRIVATE Qt6::Core)
  target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
  add_dependencies(${target} ${target}_resources)
endfunction()

# vt_add_fuzzer(<name> SOURCES ... LINKS ... CORPUS <dir>)
# Built only with VT_FUZZ; test.sh runs each over its seed corpus, then on new inputs.
function(vt_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LINKS" ${ARGN})
  if(NOT VT_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  vt_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY VT_SANITIZER_CHECKS ${name})
  set_property(GLOBAL APPEND PROPERTY VT_FUZZERS
               "$<TARGET_FILE:${name}> ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS}")
endfunction()

# The target `sanitizer_checks` builds what the sanitizer run needs (every test binary,
# the plug-ins and programs they start, the fuzz targets), `thread_checks` the binaries
# marked THREADS (the ThreadSanitizer run); neither builds the program's benchmarks.
# `scenario_checks` builds the program with what it loads (the end-to-end scenarios) and
# the benchmarks, and no test binary: test.sh runs those under the sanitizers only.
# fuzzers.txt lists "binary corpus" per fuzz target for test.sh.
function(vt_finish_checks)
  get_property(benchmarks GLOBAL PROPERTY VT_BENCHMARKS)
  add_custom_target(scenario_checks DEPENDS Vantora ${benchmarks})
  get_property(checks GLOBAL PROPERTY VT_SANITIZER_CHECKS)
  add_custom_target(sanitizer_checks DEPENDS ${checks})
  get_property(threaded GLOBAL PROPERTY VT_THREAD_CHECKS)
  add_custom_target(thread_checks DEPENDS ${threaded})
  get_property(fuzzers GLOBAL PROPERTY VT_FUZZERS)
  string(REPLACE ";" "\n" lines "${fuzzers}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${lines}\n")
endfunction()
