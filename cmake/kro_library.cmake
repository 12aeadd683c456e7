# kro_library(NAME DIR [RECURSE] DEPS ...): the static library kro_NAME from the
# .cpp files of DIR (and its subfolders with RECURSE). Files are globbed so that
# adding a source needs no edit here; a folder with no source yet still gives a
# library, built from one empty unit, so the layering stays in place.
function(kro_library name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  if(NOT sources)
    set(empty ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(WRITE ${empty} "// ${dir} has no sources yet.\n")
    set(sources ${empty})
  endif()
  add_library(kro_${name} STATIC ${sources})
  target_include_directories(kro_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(kro_${name} PUBLIC ${ARG_DEPS})
endfunction()
