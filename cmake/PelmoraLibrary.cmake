# pelmora_platform_sources(VAR [FOLDER]): every .cpp in FOLDER (the calling folder when none is
# given) for this platform: a file named *_posix.cpp is built only off Windows, one named
# *_windows.cpp only on Windows.
function(pelmora_platform_sources var)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(folder ${ARGV1})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# pelmora_library(NAME LIBS lib...): a static library from the calling folder's sources for
# this platform (pelmora_platform_sources); a header-only interface library while the folder
# has no sources.
function(pelmora_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  pelmora_platform_sources(sources)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# pelmora_all_libraries(OUT): every Pelmora library this build defines, for programs that may
# use any of them (the benchmarks and the fuzz targets).
function(pelmora_all_libraries out)
  set(libraries "")
  foreach(lib cabinet_static pelmora_archive_core pelmora_archive_cab pelmora_components pelmora_util)
    if(TARGET ${lib})
      list(APPEND libraries ${lib})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# pelmora_static_cxx_runtime(TARGET): links the C++ runtime (libstdc++, libgcc) into TARGET
# instead of loading it at start. Loading libstdc++ costs a short program more than all its
# other work (a tiny pack takes half the time without it); what TARGET uses of it is small.
# Only for GCC and Clang off Windows (the Windows build links everything in already), and not
# in the sanitizer builds, whose runtimes expect the shared one.
function(pelmora_static_cxx_runtime target)
  if(WIN32 OR PELMORA_SANITIZE OR PELMORA_TSAN)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# pelmora_builds_cabinet_with(TARGET): on Windows a program loads the cabinet library by name at
# run time (ours, when chosen), so the library is built with it. Elsewhere the programs carry
# it inside, through pelmora_archive_cab.
function(pelmora_builds_cabinet_with target)
  if(WIN32 AND TARGET cabinet)
    add_dependencies(${target} cabinet)
  endif()
endfunction()
