# What `cmake --install` and CPack put where: the programs, their manual pages, and a CMake
# package (bmp2epd::bmp2epd, bmp2epd::bmp2epd-preview, bmp2epd::bmp2epd-layout,
# bmp2epd::bmp2epd-prepare and bmp2epd_add_picture).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BMP2EPD_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/bmp2epd")
set(BMP2EPD_DATA_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/bmp2epd")

set(programs bmp2epd bmp2epd-preview)
set(manual_pages man/bmp2epd.1 man/bmp2epd-preview.1)
foreach(program bmp2epd-layout bmp2epd-prepare)
  if(TARGET ${program})
    list(APPEND programs ${program})
    list(APPEND manual_pages man/${program}.1)
  endif()
endforeach()
install(TARGETS ${programs} EXPORT bmp2epdTargets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Debian and most Linux systems keep manual pages compressed; gzip -n leaves out the time, so
# that the same page always gives the same file.
find_program(BMP2EPD_GZIP gzip)
if(BMP2EPD_GZIP AND NOT WIN32)
  foreach(page IN LISTS manual_pages)
    get_filename_component(page_name "${page}" NAME)
    set(copy "${PROJECT_BINARY_DIR}/man/${page_name}")
    add_custom_command(OUTPUT "${copy}.gz"
                       COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${page}" "${copy}"
                       COMMAND "${BMP2EPD_GZIP}" -9nf "${copy}"
                       DEPENDS "${PROJECT_SOURCE_DIR}/${page}" VERBATIM)
    list(APPEND compressed_pages "${copy}.gz")
  endforeach()
  add_custom_target(bmp2epd_manual_pages ALL DEPENDS ${compressed_pages})
  install(FILES ${compressed_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  install(FILES ${manual_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
file(GLOB documents CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
install(FILES LICENSE README.md ARCHITECTURE.md ${documents}
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The firmware examples, with the picture that they read beside them as in the source tree.
install(DIRECTORY examples/firmware DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples"
        PATTERN .gitignore EXCLUDE)
install(FILES examples/badge.bmp DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
# Where a Debian package keeps its licence, its changelog and its notes for lintian.
install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME copyright)
if(BMP2EPD_GZIP AND NOT WIN32)
  set(changelog "${PROJECT_BINARY_DIR}/changelog")
  add_custom_command(OUTPUT "${changelog}.gz"
                     COMMAND "${CMAKE_COMMAND}" -E copy
                             "${PROJECT_SOURCE_DIR}/cmake/debian/changelog" "${changelog}"
                     COMMAND "${BMP2EPD_GZIP}" -9nf "${changelog}"
                     DEPENDS "${PROJECT_SOURCE_DIR}/cmake/debian/changelog" VERBATIM)
  add_custom_target(bmp2epd_changelog ALL DEPENDS "${changelog}.gz")
  install(FILES "${changelog}.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  install(FILES cmake/debian/lintian-overrides DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
          RENAME bmp2epd)
endif()

install(FILES ${BMP2EPD_DATA_FILES} DESTINATION "${BMP2EPD_DATA_INSTALL_DIR}")
install(FILES ${BMP2EPD_DECODER_FILES} firmware/bmp2epd.mk
        DESTINATION "${BMP2EPD_DATA_INSTALL_DIR}/firmware")
# Toolchain files for firmware built with CMake: an AVR's and an ARM Cortex-M's.
install(FILES cmake/toolchains/avr-gcc.cmake cmake/toolchains/arm-none-eabi-gcc.cmake
        DESTINATION "${BMP2EPD_DATA_INSTALL_DIR}/toolchains")

# bmp2epd_add_picture runs bmp2epd-layout in every firmware build: a package without it would
# fail in each of them, so none is installed.
if(NOT TARGET bmp2epd-layout)
  message(WARNING "CLI11 not found: installing bmp2epd and bmp2epd-preview without "
                  "bmp2epd-layout and without the CMake package (bmp2epd_add_picture), which "
                  "runs it. apt-get install -y libcli11-dev, then configure again, for both.")
else()
  install(EXPORT bmp2epdTargets NAMESPACE bmp2epd:: DESTINATION "${BMP2EPD_PACKAGE_DIR}")

  # Made in a folder of their own: at the top of the build folder, find_package would take them
  # for an installed package wherever the build folder is on the PATH.
  set(package_files "${PROJECT_BINARY_DIR}/for-installing")
  configure_package_config_file(cmake/bmp2epdConfig.cmake.in
                                "${package_files}/bmp2epdConfig.cmake"
                                INSTALL_DESTINATION "${BMP2EPD_PACKAGE_DIR}"
                                PATH_VARS BMP2EPD_DATA_INSTALL_DIR)
  # The programs run on the build host, so a firmware project of any architecture (an 8-bit
  # AVR among them) may use them.
  write_basic_package_version_file("${package_files}/bmp2epdConfigVersion.cmake"
                                   COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  # The package's functions need CMake 3.21 (file(COPY_FILE ... ONLY_IF_DIFFERENT)); an older
  # CMake is told so rather than failing somewhere inside them.
  file(APPEND "${package_files}/bmp2epdConfigVersion.cmake" "
if(CMAKE_VERSION VERSION_LESS 3.21)
  set(PACKAGE_VERSION \"\${PACKAGE_VERSION} (needs CMake 3.21 or newer)\")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
")
  install(FILES "${package_files}/bmp2epdConfig.cmake"
                "${package_files}/bmp2epdConfigVersion.cmake"
                ${BMP2EPD_PACKAGE_FILES}
          DESTINATION "${BMP2EPD_PACKAGE_DIR}")
endif()

set(CPACK_PACKAGE_NAME bmp2epd)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Converts 24-bit BMP pictures into C planes for grey and red e-paper panels")
set(CPACK_PACKAGE_DESCRIPTION "\
bmp2epd turns a 24-bit BMP picture into a C source file with two packed bit
planes, for e-paper panels that show grey levels and red. bmp2epd-preview
draws such a file back as what the panel will show, bmp2epd-layout writes the
picture in the layouts that GxEPD2, Adafruit GFX and Waveshare's library draw,
compressed where asked, and bmp2epd-prepare makes any common picture ready
for a panel. The CMake package's bmp2epd_add_picture runs them in a
firmware's build.")
# Whoever publishes the package puts their own address here.
set(BMP2EPD_PACKAGE_MAINTAINER "bmp2epd developers <bmp2epd@example.org>"
    CACHE STRING "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${BMP2EPD_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  # bmp2epd_add_picture is a CMake function, and needs CMake 3.21; bmp2epd.mk is GNU Make's.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake (>= 3.21), make")
  # What the firmware examples build and run with.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS
      "gcc-avr, avr-libc, simavr, arduino-mk, gcc-arm-none-eabi, libnewlib-arm-none-eabi, qemu-system-arm")
  # Linked statically, the programs need nothing; else the libraries that they link, as
  # dpkg-shlibdeps finds them (from dpkg-dev).
  if(NOT BMP2EPD_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
