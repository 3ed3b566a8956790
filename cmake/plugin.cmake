# tarnwick_plugin(): a host plug-in library that exports REALPluginMain and nothing else.
set(TARNWICK_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tarnwick_plugin target windows_name)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE tarnwick_warnings)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${windows_name})
    target_sources(${target} PRIVATE ${TARNWICK_EXPORTS_DIR}/plugin.def)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${TARNWICK_EXPORTS_DIR}/plugin.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TARNWICK_EXPORTS_DIR}/plugin.map)
    target_link_libraries(${target} PRIVATE winstandin)
  endif()
endfunction()
