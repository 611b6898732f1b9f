# Cross-building for armhf with Debian's cross compiler (arm-linux-gnueabihf-g++) and the armhf libraries of
# Debian's multiarch (the -dev packages installed as PACKAGE:armhf by scripts/setup.sh); the
# programs built run under qemu-user (qemu-arm), which CTest and the QA runner go through.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
# pkg-config sees the armhf libraries alone.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
