# Toolchain file: 64-bit Windows with Debian's MinGW-w64 (posix threads)
# against the Qt 5 and OpenSSL that packaging/windows/build-toolchain.sh
# makes (or that scripts/windows.sh unpacks from a cache) in VELMORA_WIN_ROOT.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake
#
# Target programs (the tests) run under wine64 through
# packaging/windows/velmora-wine.sh, so ctest works on the Linux host.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_WIN_ROOT "/opt/velmora-win" CACHE PATH "Root of the Windows Qt and OpenSSL")
set(_triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR /usr/bin/${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_triple}-ranlib CACHE FILEPATH "")

# Target libraries and headers only from the MinGW sysroot and the Windows
# root; programs (moc, rcc, uic, openssl for the development certificates)
# from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${VELMORA_WIN_ROOT}/qt5 ${VELMORA_WIN_ROOT}/openssl ${VELMORA_WIN_ROOT})
set(CMAKE_PREFIX_PATH ${VELMORA_WIN_ROOT}/qt5 ${VELMORA_WIN_ROOT}/openssl ${VELMORA_WIN_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(OPENSSL_ROOT_DIR ${VELMORA_WIN_ROOT}/openssl)

# Qt's DLLs use the shared GCC runtime (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1), copied into qt5/bin; our programs use the same one.

if(EXISTS /usr/lib/wine/wine64)
    set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/velmora-wine.sh
        ${VELMORA_WIN_ROOT})
endif()
