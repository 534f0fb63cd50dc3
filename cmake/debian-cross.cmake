# SPDX-FileCopyrightText: 2026 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds for another Debian architecture with Debian's cross compiler, against
# that architecture's libraries installed beside this machine's (multiarch):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DDEB_HOST_ARCH=armhf ...
# Qt's code generators (moc, rcc) are this machine's own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEB_HOST_ARCH)

function(debian_architecture variable)
    execute_process(COMMAND dpkg-architecture --host-arch ${DEB_HOST_ARCH} --query ${variable}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    COMMAND_ERROR_IS_FATAL ANY)
    set(${variable} ${value} PARENT_SCOPE)
endfunction()
debian_architecture(DEB_HOST_GNU_TYPE)
debian_architecture(DEB_HOST_GNU_CPU)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DEB_HOST_GNU_CPU})
set(CMAKE_CXX_COMPILER ${DEB_HOST_GNU_TYPE}-g++)
set(PKG_CONFIG_EXECUTABLE ${DEB_HOST_GNU_TYPE}-pkg-config)
set(QT_HOST_PATH /usr)
