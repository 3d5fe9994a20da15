# MATLAB on Apple silicon: every function's .mexmaca64.
# macOS 11 is the first release for arm64 Macs.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(VELQUIN_MACOS_TRIPLE arm64-apple-macos11)
include("${CMAKE_CURRENT_LIST_DIR}/macos.cmake")
