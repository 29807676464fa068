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
install(FILES ${manual_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES LICENSE README.md docs/compressed_format.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# Where a Debian package keeps its licence.
install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME copyright)

install(FILES ${BMP2EPD_DATA_FILES} DESTINATION "${BMP2EPD_DATA_INSTALL_DIR}")
install(FILES firmware/bmp2epd_unpack.c firmware/bmp2epd_unpack.h
        DESTINATION "${BMP2EPD_DATA_INSTALL_DIR}/firmware")

# bmp2epd_add_picture runs bmp2epd-layout in every firmware build: a package without it would
# fail in each of them, so none is installed.
if(NOT TARGET bmp2epd-layout)
  message(WARNING "CLI11 not found: installing bmp2epd and bmp2epd-preview without "
                  "bmp2epd-layout and without the CMake package (bmp2epd_add_picture), which "
                  "runs it. apt-get install -y libcli11-dev, then configure again, for both.")
else()
  install(EXPORT bmp2epdTargets NAMESPACE bmp2epd:: DESTINATION "${BMP2EPD_PACKAGE_DIR}")

  configure_package_config_file(cmake/bmp2epdConfig.cmake.in
                                "${PROJECT_BINARY_DIR}/bmp2epdConfig.cmake"
                                INSTALL_DESTINATION "${BMP2EPD_PACKAGE_DIR}"
                                PATH_VARS BMP2EPD_DATA_INSTALL_DIR)
  # The programs run on the build host, so a firmware project of any architecture (an 8-bit
  # AVR among them) may use them.
  write_basic_package_version_file("${PROJECT_BINARY_DIR}/bmp2epdConfigVersion.cmake"
                                   COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  # The package's functions need CMake 3.21 (file(COPY_FILE ... ONLY_IF_DIFFERENT)); an older
  # CMake is told so rather than failing somewhere inside them.
  file(APPEND "${PROJECT_BINARY_DIR}/bmp2epdConfigVersion.cmake" "
if(CMAKE_VERSION VERSION_LESS 3.21)
  set(PACKAGE_VERSION \"\${PACKAGE_VERSION} (needs CMake 3.21 or newer)\")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
")
  install(FILES "${PROJECT_BINARY_DIR}/bmp2epdConfig.cmake"
                "${PROJECT_BINARY_DIR}/bmp2epdConfigVersion.cmake"
                ${BMP2EPD_PACKAGE_FILES}
          DESTINATION "${BMP2EPD_PACKAGE_DIR}")
endif()

set(CPACK_PACKAGE_NAME bmp2epd)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Converts 24-bit BMP pictures into C planes for grey and red e-paper panels")
set(CPACK_PACKAGE_CONTACT "bmp2epd maintainers <bmp2epd@localhost>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  if(NOT BMP2EPD_STATIC)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
