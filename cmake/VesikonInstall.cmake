# SPDX-License-Identifier: Apache-2.0
# Installation as a Linux desktop program: the executables in bin, the
# desktop entry and the icons where desktops look for them (XDG), the manual
# pages and the manual; and the Debian package CPack makes of that tree
# (`cpack -G DEB` in the build folder, or scripts/make-deb).
include(GNUInstallDirs)
# Documentation under the package's name, as Debian has it.
set(_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vesikon)

install(TARGETS vesikon vesikon-read RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package) also drops the compiler's notes, as
# Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP AND EXISTS \"${CMAKE_OBJCOPY}\")
    foreach(exe vesikon vesikon-read)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${exe}\")
    endforeach()
  endif()")

# The installed program recognises itself by this entry beside its bin
# folder and keeps its files in the user's data folder (see ProgramFolder.h).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.vesikon.Vesikon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres show of the program (AppStream).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.vesikon.Vesikon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/vesikon.svg DESTINATION ${_icons}/scalable/apps)
foreach(size 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/vesikon-${size}.png
          DESTINATION ${_icons}/${size}x${size}/apps RENAME vesikon.png)
endforeach()

# Manual pages, compressed as Debian wants them.
find_program(GZIP_EXECUTABLE gzip)
foreach(page vesikon.1 vesikon-read.1)
  set(_source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  if(GZIP_EXECUTABLE)
    set(_packed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${_packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${_source} > ${_packed}
      DEPENDS ${_source} VERBATIM)
    list(APPEND _man_pages ${_packed})
  else()
    list(APPEND _man_pages ${_source})
  endif()
endforeach()
add_custom_target(vesikon_man_pages ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The clerk's manual ("PDF Klavuz"), rendered by tools/manual during the
# build; the installed program opens it from here (see manualFile()).
install(FILES ${VESIKON_MANUAL_PDF} DESTINATION ${_docdir}/Klavuz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${_docdir})
# For the hotel program's developers: the reading format, its schema and the
# sample page that connects to the local service.
install(FILES ${PROJECT_SOURCE_DIR}/docs/reading-format.md
              ${PROJECT_SOURCE_DIR}/docs/reading-format.schema.json
        DESTINATION ${_docdir})
install(FILES ${PROJECT_SOURCE_DIR}/docs/integration/ornek-otel.html
        DESTINATION ${_docdir}/integration)
# The licence of the program and of every piece it bundles, and the
# changelog, compressed as Debian wants it (no name or time in the header).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${_docdir})
if(GZIP_EXECUTABLE)
  set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${_changelog}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(vesikon_changelog ALL DEPENDS ${_changelog})
  install(FILES ${_changelog} DESTINATION ${_docdir})
endif()

# ---------------------------------------------------------------- package
set(VESIKON_PACKAGE_MAINTAINER "Vesikon <destek@vesikon.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(VESIKON_PACKAGE_HOMEPAGE "https://www.vesikon.example/"
    CACHE STRING "Home page named in the Debian package")

set(CPACK_PACKAGE_NAME vesikon)
set(CPACK_PACKAGE_VENDOR Vesikon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "identity document reader for hotel front desks")
# One argument (set() would join several with ';'); CPack indents each line.
set(CPACK_PACKAGE_DESCRIPTION "Vesikon reads passports, German and Belgian identity cards\n\
and Turkish identity cards from a scanner (SANE) or an image file\n\
with Tesseract OCR, fills the reading fields, archives the image,\n\
stores the reading in its register and transfers it into the\n\
hotel's program.")
set(CPACK_PACKAGE_CONTACT "${VESIKON_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESIKON_PACKAGE_HOMEPAGE}")
# Libraries the executables link come from dpkg-shlibdeps (Qt 6, libjpeg,
# libtiff, SANE, FreeType, fontconfig, AT-SPI, X11). What they load or read at
# run time is named here: the OCR engine and its language data (opened with
# dlopen), the fonts the zone reader draws its glyphs from, and Qt's SQLite
# driver for the register; the fonts the windows and the registration card
# name (Arial and Times are Liberation's), Qt's Turkish texts for its own
# dialogs, and the desktop's opener for the manual and the maker's pages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libtesseract5, tesseract-ocr-tur, tesseract-ocr-eng, tesseract-ocr-osd, fonts-ocr-b, fonts-dejavu-core, libqt6sql6-sqlite, fonts-liberation2, qt6-translations-l10n, xdg-utils")
# A register on PostgreSQL or SQL Server, other programs' windows through the
# accessibility bus, and the document's chip through the PC/SC service and
# its USB reader driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6sql6-psql, libqt6sql6-odbc, tdsodbc, at-spi2-core, pcscd, libccid")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sane-utils, postgresql-client")

if(VESIKON_SANITIZE)
  message(STATUS "VESIKON_SANITIZE is on: a package from this build would need the sanitizer "
                 "runtimes; make packages from a Release build (scripts/make-deb)")
endif()

include(CPack)
