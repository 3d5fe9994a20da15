# MATLAB on Windows x64: velquin.mexw64 and velquinexp.mexw64, each a DLL
# that exports only mexFunction (by its module-definition file) and imports
# libmx.dll and libmex.dll through import libraries of the listed
# operations, otherwise only KERNEL32 and the system C runtime. The little
# of libgcc it needs is linked in. It carries no symbol table or debugging
# sections (the C runtime's objects bring DWARF), and no link time, so a
# build gives the same bytes again.
set(VELQUIN_MATLAB_PLATFORM mexw64)

function(velquin_matlab_module_settings target)
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/exports/windows.def")
  target_link_libraries(${target} PRIVATE velquin_mex_api
    velquin_mx_import velquin_mex_import)
  # Linked as C, so the driver adds no libstdc++.
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE -static-libgcc -s -Wl,--no-insert-timestamp)
endfunction()
