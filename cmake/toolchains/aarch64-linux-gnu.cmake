# Cross-building for arm64 with Debian's cross compiler (aarch64-linux-gnu-g++) and the arm64 libraries of
# Debian's multiarch (the -dev packages installed as PACKAGE:arm64 by scripts/setup.sh); the
# programs built run under qemu-user (qemu-aarch64), which CTest and the QA runner go through.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# pkg-config sees the arm64 libraries alone.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
