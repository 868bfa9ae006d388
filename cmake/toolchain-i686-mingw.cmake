# Cross-compiles for 32-bit Windows with MinGW-w64. The -posix compilers are used because
# GoogleTest needs std::mutex, which the default win32 thread model lacks. The setup program
# itself links the win32-model runtime (see CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_AR i686-w64-mingw32-ar)
set(CMAKE_RANLIB i686-w64-mingw32-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# 32-bit Windows promises a function only a 4-byte aligned stack at its entry, and Windows' own code
# calls window procedures and callbacks; GCC assumes 16 bytes. Told to expect 4 and to keep 4, GCC
# realigns the stack in each function that keeps 16-byte data there (the checksum's SSE code: two
# functions), and in no other. Told only to expect 4, it realigns every function that calls another
# to keep 16 at the call (429 of them, 11 KiB more code); -mstackrealign realigned none of the
# checksum's functions with GCC 12. tests/static/check_stack_alignment.py checks the linked code.
set(CMAKE_C_FLAGS_INIT "-mincoming-stack-boundary=2 -mpreferred-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-mincoming-stack-boundary=2 -mpreferred-stack-boundary=2")
