# pelmora_library(NAME LIBS lib...): a static library from every .cpp in the calling folder
# (platform files named *_posix.cpp or *_windows.cpp only on their platform); a header-only
# interface library while the folder has no sources.
function(pelmora_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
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
