# pelmora_test_folder(NAME LIBS lib... [POSIX_ONLY file...] [BOTH_CABINET_LIBRARIES]
# [TEST_PREFIX prefix]): one GoogleTest executable from every *_test.cpp beside the calling
# CMakeLists.txt, registered with CTest test by test. As with the sources, a *_posix_test.cpp
# is built only off Windows and a *_windows_test.cpp only on Windows. The POSIX_ONLY files
# (named relative to the folder; the caller says why) stay out of a Windows build, and the
# configure step lists them. BOTH_CABINET_LIBRARIES: on Windows every test runs twice, against
# the platform's cabinet.dll (names ending in ".platform") and against ours,
# pelmora-cabinet.dll (".ours"). TEST_PREFIX goes before every test's name.
function(pelmora_test_folder name)
  cmake_parse_arguments(ARG "BOTH_CABINET_LIBRARIES" "TEST_PREFIX" "LIBS;POSIX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix_test\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows_test\\.cpp$")
  endif()
  if(WIN32 AND ARG_POSIX_ONLY)
    foreach(file IN LISTS ARG_POSIX_ONLY)
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    message(STATUS "${name}: not on Windows: ${ARG_POSIX_ONLY}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pelmora_test_support GTest::gmock
                                        GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    PELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    PELMORA_CORPUS_DIR="${PELMORA_CORPUS_DIR}")
  # Tests are named by their case (".../OurError", ".../3"), not by a print of its value, which
  # for a struct is a dump of its bytes, pointers included, new with every build.
  set(discovery NO_PRETTY_VALUES)
  if(ARG_TEST_PREFIX)
    list(APPEND discovery TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests runs the program under its emulator: do it when the tests run, not
    # on every build.
    list(APPEND discovery DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
  else()
    list(APPEND discovery DISCOVERY_TIMEOUT 60)
  endif()
  if(WIN32)
    # A crash as the program ends (a thread's clean-up at exit, say) can leave Wine's exit
    # code at 0: its report fails the test all the same.
    set(crash FAIL_REGULAR_EXPRESSION "wine: Unhandled")
    if(ARG_BOTH_CABINET_LIBRARIES)
      gtest_discover_tests(${name} ${discovery} TEST_SUFFIX .platform PROPERTIES ${crash})
      gtest_discover_tests(${name} ${discovery} TEST_SUFFIX .ours PROPERTIES ${crash}
        ENVIRONMENT "PELMORA_CABINET_LIBRARY=pelmora-cabinet.dll")
    else()
      gtest_discover_tests(${name} ${discovery} PROPERTIES ${crash})
    endif()
    return()
  endif()
  gtest_discover_tests(${name} ${discovery}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
