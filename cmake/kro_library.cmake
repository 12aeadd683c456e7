# kro_library(NAME DIR [RECURSE] [OBJECT] [EXCEPT subfolder...] [LINKS lib...]
#             [READS header...] [EXTERNAL target...]):
# the static library kro_NAME from the .cpp files of DIR (and its subfolders
# with RECURSE, but for the EXCEPT subfolders, which are libraries of their
# own). Files are globbed so that adding a source needs no edit here; a folder
# with no source yet still gives a library, built from one empty unit.
# OBJECT makes an object library instead, whose objects go into every target
# that links it directly: for definitions that the libraries below it use (the
# engine's singletons), which an archive would bring in only when something
# earlier on the link line asked for them.
#
# LINKS names the engine libraries (without kro_) whose headers the files of DIR
# include, and nothing else. Each must be declared before: the calls are made
# lowest layer first, so no library can link one above it. READS names the few
# headers of a higher folder that are read as plain records (no function of
# that folder is called, so no link). EXTERNAL lists outside libraries.
#
# The calls also fill the link table that the `build` test checks every
# #include against (tools/check_includes.cmake), see kro_write_link_table.
function(kro_library name dir)
  cmake_parse_arguments(ARG "RECURSE;OBJECT" "" "EXCEPT;LINKS;READS;EXTERNAL" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(subfolder ${ARG_EXCEPT})
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${subfolder}/")
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  if(NOT sources)
    # Written only when it differs, so a second configure rebuilds nothing.
    set(empty ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "// ${dir} has no sources yet.\n" @ONLY)
    set(sources ${empty})
  endif()
  set(links "")
  foreach(lib ${ARG_LINKS})
    if(NOT TARGET kro_${lib})
      message(FATAL_ERROR "kro_${name} links kro_${lib}, which is not declared before it: "
                          "a library links only the layers below it")
    endif()
    list(APPEND links kro_${lib})
  endforeach()
  if(ARG_OBJECT)
    add_library(kro_${name} OBJECT ${sources})
  else()
    add_library(kro_${name} STATIC ${sources})
  endif()
  target_include_directories(kro_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(kro_${name} PUBLIC ${links} ${ARG_EXTERNAL})

  set_property(GLOBAL APPEND PROPERTY KRO_LIBRARIES ${name})
  kro_link_table_library(${name} ${dir} "${ARG_RECURSE}" "${ARG_LINKS}" "${ARG_READS}")
endfunction()

# kro_link_cycle(LOWER UPPER): a declared cycle between two libraries of one
# layer. UPPER already links LOWER through its LINKS; this adds the link back,
# which kro_library refuses since UPPER is declared after LOWER, and enters it
# in the link table so that LOWER's includes of UPPER's folder are allowed.
function(kro_link_cycle lower upper)
  if(NOT TARGET kro_${lower} OR NOT TARGET kro_${upper})
    message(FATAL_ERROR "kro_link_cycle(${lower} ${upper}): both libraries must be declared first")
  endif()
  target_link_libraries(kro_${lower} PUBLIC kro_${upper})
  set_property(GLOBAL APPEND_STRING PROPERTY KRO_LINK_TABLE
    "kro_table_cycle(${lower} ${upper})\n")
endfunction()

# Enters the library kro_NAME made from DIR into the link table; kro_library
# does it for the engine's libraries, a helper library outside them calls it.
function(kro_link_table_library name dir recurse links reads)
  set_property(GLOBAL APPEND PROPERTY KRO_TABLE_LIBRARIES ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY KRO_LINK_TABLE
    "kro_table_library(${name} ${dir} \"${recurse}\" \"${links}\" \"${reads}\")\n")
endfunction()

# kro_never(NAME [INCLUDES folder...] [LINKS lib...]): what the library kro_NAME
# must never do although the table's links would let it: include a folder of a
# library it links (sound never includes platform/backend/, the one place that
# touches SDL2), or reach kro_lib through any link, in the table or not.
function(kro_never name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LINKS" ${ARGN})
  set_property(GLOBAL APPEND_STRING PROPERTY KRO_LINK_TABLE
    "kro_table_never(${name} \"${ARG_INCLUDES}\" \"${ARG_LINKS}\")\n")
endfunction()

# kro_link_user(NAME LINKS lib... FILES file...): an executable's own sources
# (a test folder, a fuzz target, the program) and the engine libraries it links,
# entered into the link table so that their includes are checked too.
function(kro_link_user name)
  cmake_parse_arguments(ARG "" "" "LINKS;FILES" ${ARGN})
  set(files "")
  foreach(file ${ARG_FILES})
    file(RELATIVE_PATH file ${CMAKE_SOURCE_DIR} ${file})
    list(APPEND files ${file})
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY KRO_LINK_TABLE
    "kro_table_user(${name} \"${ARG_LINKS}\" \"${files}\")\n")
endfunction()

# Every engine library, highest first: what the benchmarks link.
function(kro_all_libraries out)
  get_property(names GLOBAL PROPERTY KRO_LIBRARIES)
  list(REVERSE names)
  list(TRANSFORM names PREPEND kro_)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Writes the link table for the include check; called once, after every library
# and executable is declared. Like the empty units, it is written only when it changes.
function(kro_write_link_table path)
  get_property(table GLOBAL PROPERTY KRO_LINK_TABLE)
  # What each library's target links, however the link was made, so that the
  # check also sees a link made outside kro_library.
  get_property(names GLOBAL PROPERTY KRO_TABLE_LIBRARIES)
  foreach(name ${names})
    get_target_property(links kro_${name} LINK_LIBRARIES)
    list(FILTER links INCLUDE REGEX "^kro_")
    list(TRANSFORM links REPLACE "^kro_" "")
    string(APPEND table "kro_table_actual(${name} \"${links}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "${table}" @ONLY)
endfunction()
