# Build helpers shared by every folder.

# One static library per folder, from every source below it (minus EXCLUDE
# sub-folders). A folder with no sources yet becomes an interface library so
# the dependency chain stays intact while it is being written.
function(kalmora_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(_cpp)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${dir})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
  else()
    add_library(${name} INTERFACE ${_src})
    target_include_directories(${name} INTERFACE ${dir})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
