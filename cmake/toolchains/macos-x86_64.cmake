# MATLAB on 64-bit Intel macOS, 10.11 or later: every function's
# .mexmaci64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELQUIN_MACOS_TRIPLE x86_64-apple-macos10.11)
include("${CMAKE_CURRENT_LIST_DIR}/macos.cmake")
