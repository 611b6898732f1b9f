# Installing and packaging. `cmake --install` puts the game where a desktop looks for it:
#   bin/duskfell                          the game (and any other executable the build makes)
#   share/duskfell/                       the asset pack, which the game finds from bin/
#   share/doc/duskfell/                   the project's LICENSE and the pack's notices
#   share/applications/duskfell.desktop   the menu entry
#   share/icons/hicolor/NxN/apps/         the icon
# CPack turns the same tree into a .deb and a .tar.gz (`cpack` in the build folder).

# DUSKFELL_INSTALL_PACK_DIR is set beside the options: the game looks for its pack there,
# relative to its own executable.
set(DUSKFELL_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/duskfell)

# Every executable the desktop folder builds is a way to run the game.
get_property(desktop_targets DIRECTORY ${PROJECT_SOURCE_DIR}/desktop PROPERTY BUILDSYSTEM_TARGETS)
foreach(target IN LISTS desktop_targets)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The pack as the build drew it; its notice files also go beside the licence.
install(DIRECTORY ${DUSKFELL_ASSET_DIR}/ DESTINATION ${DUSKFELL_INSTALL_PACK_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${DUSKFELL_INSTALL_DOC_DIR})
install(DIRECTORY ${DUSKFELL_ASSET_DIR}/ DESTINATION ${DUSKFELL_INSTALL_DOC_DIR}
        FILES_MATCHING PATTERN "*NOTICE*")
# A notice kept elsewhere (a packager's own, or one from an older pack).
set(DUSKFELL_PACK_NOTICE "" CACHE FILEPATH "An extra notice file to install with the licences")
if(DUSKFELL_PACK_NOTICE)
  install(FILES ${DUSKFELL_PACK_NOTICE} DESTINATION ${DUSKFELL_INSTALL_DOC_DIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/desktop/duskfell.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET duskfell_icons)
  foreach(size IN LISTS DUSKFELL_ICON_SIZES)
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/duskfell.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME duskfell)
set(CPACK_PACKAGE_VENDOR "The Duskfell Makeover developers")
set(CPACK_PACKAGE_CONTACT "The Duskfell Makeover developers <duskfell@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A touch-screen makeover game for young children")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
