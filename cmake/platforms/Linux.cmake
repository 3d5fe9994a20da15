# MATLAB on Linux: velquin.mexa64 and velquinexp.mexa64, each an ELF
# shared object exporting only mexFunction, that needs libmx and libmex and
# nothing else, not even the C library, from which it imports no symbol but
# the weak references of the C runtime's start files, which resolve to
# nothing where absent (tests/linux/check_linux_module.py holds it to
# that); MATLAB ships its own libstdc++ and libgcc_s, so a module must not
# ask for them.
set(VELQUIN_MATLAB_PLATFORM mexa64)

function(velquin_export_only_mex_function target)
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports/linux.map")
endfunction()

function(velquin_matlab_module_settings target)
  velquin_export_only_mex_function(${target})
  target_link_libraries(${target} PRIVATE velquin_mex_api
    velquin_mx_link_stub velquin_mex_link_stub)
  # Linked as C, so the driver adds no libstdc++.
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE -static-libgcc -Wl,--as-needed -Wl,-z,defs)
endfunction()
