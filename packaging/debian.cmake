# The Debian package, built by `cpack -G DEB` in a build directory configured with
# -DCMAKE_INSTALL_PREFIX=/usr (tools/check-package builds, checks, installs and removes it).
# It holds what `cmake --install` installs, with the manual pages compressed and the
# copyright and changelog.Debian.gz that every Debian package carries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # talvo_VERSION-RELEASE_ARCH.deb
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "TALVO developers <talvo@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upload/download ratio enforcer for GT bulletin boards")
set(CPACK_PACKAGE_DESCRIPTION
    "talvo reads the user file USER.CTL of a GT bulletin-board system and
reports the callers who download more than the configured ratio allows. It
writes a bulletin of them for the board and, in automatic mode, lowers their
access level and raises callers who have uploaded enough again, keeping the
old user file as USER.OLX. Run at logon with the parameter Q it checks only
the caller on line. talvo-install is its full-screen set-up program;
talvo-users shows the user file read-only: every caller with what the next
run does, and what the last automatic run changed.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The package's files belong to root, whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Run by cpack on the staged tree: compresses the manual pages and adds copyright and
# changelog.Debian.gz.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage-debian-files.cmake)
set(CPACK_TALVO_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_TALVO_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_TALVO_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TALVO_MANDIR ${CMAKE_INSTALL_MANDIR})

include(CPack)
