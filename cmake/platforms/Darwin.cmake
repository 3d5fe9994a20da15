# MATLAB on macOS: velquin.mexmaci64 and velquinexp.mexmaci64 (Intel) or
# velquin.mexmaca64 and velquinexp.mexmaca64 (Apple silicon), each a Mach-O
# bundle exporting only mexFunction, bound by two-level namespace to libmx,
# libmex and libSystem. It also loads libmat and Cocoa, as MATLAB's MEX
# modules on macOS do, though it calls nothing in them; -needed (in the
# link stubs' options) keeps the linker from dropping them.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm64")
  set(VELQUIN_MATLAB_PLATFORM mexmaca64)
else()
  set(VELQUIN_MATLAB_PLATFORM mexmaci64)
endif()

function(velquin_matlab_module_settings target)
  target_link_libraries(${target} PRIVATE velquin_mex_api velquin_darwin_link_stubs)
  # Linked as C, so the driver adds no libc++.
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE
    "LINKER:-exported_symbol,_mexFunction" "LINKER:-dead_strip")
endfunction()
