# What `cmake --install` puts under the prefix, laid out as a Linux desktop
# expects it, and the Debian package that `cpack -G DEB` builds from it.
include(GNUInstallDirs)

install(TARGETS veld RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/desktop/veld.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/example.veld.veld.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon in the sizes a menu, a panel and a file manager ask for; 64 is the
# drawn original, the smaller ones are made from it.
foreach(size 16 22 24 32 48)
  install(FILES resources/icons/veld_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME veld.png)
endforeach()
install(FILES resources/veld_icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME veld.png)

# Debian installs manual pages and changelogs compressed, without time stamps
# (gzip -n), so that a package built twice holds the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
# The manual page names the version and the bug address of the build.
configure_file(docs/veld.1.in ${CMAKE_CURRENT_BINARY_DIR}/veld.1 @ONLY)
set(veld_compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
add_custom_command(
  OUTPUT ${veld_compressed}/veld.1.gz ${veld_compressed}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${veld_compressed}
  COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_BINARY_DIR}/veld.1 > ${veld_compressed}/veld.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop/changelog
          > ${veld_compressed}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/veld.1 resources/desktop/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(veld_compressed_docs ALL
                  DEPENDS ${veld_compressed}/veld.1.gz ${veld_compressed}/changelog.gz)
install(FILES ${veld_compressed}/veld.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES resources/desktop/copyright ${veld_compressed}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME veld)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mark the layout regions of scanned pages as ground truth")
# The synopsis above is the first line; this is the rest, one paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VELD makes ground truth for document layout analysis. Scanned page images\n\
are tiled into one canvas; each layout region is marked as a box with the\n\
mouse and given one of seventeen region types. The regions of each image are\n\
saved as one XML annotation file in that image's own pixels.")
set(VELD_PACKAGE_MAINTAINER "VELD maintainers <maintainers@users.noreply.c-seed-dfd72416.example>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELD_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the Debian packages whose libraries the executable
# links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# OpenCV's codec library is loaded when an image needs it, not linked, so
# dpkg-shlibdeps cannot see it: its package is named here, as dpkg knows it.
get_target_property(veld_imgcodecs opencv_imgcodecs IMPORTED_LOCATION_RELEASE)
execute_process(COMMAND dpkg-query --search "${veld_imgcodecs}"
                OUTPUT_VARIABLE veld_imgcodecs_package ERROR_QUIET)
string(REGEX REPLACE "^([^:]+):.*$" "\\1" veld_imgcodecs_package "${veld_imgcodecs_package}")
if(veld_imgcodecs_package MATCHES "^[a-z0-9.+-]+$")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${veld_imgcodecs_package} (>= ${OpenCV_VERSION})")
else()
  message(WARNING "The package of ${veld_imgcodecs} is unknown: the Debian package will not depend on it")
endif()
# The layout engine's language file is read at run time, not linked.
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", tesseract-ocr-eng")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
