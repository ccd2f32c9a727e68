# The Debian package (scripts/package.sh): the window program and the console program, the desktop
# entry and icons (app/), the copyright file, changelog and manual pages (cmake/debian/). The Qt libraries it links are found by
# dpkg-shlibdeps; the Firebird client library and the embedded engine (for a database named by a
# local path) are loaded at run time and so named here, as is the package of Qt's Russian texts.
# A file picked with "..." is opened through the Firebird server of this computer: the server is
# recommended, not required (a database named by its path needs none).
#
# What else goes into the package is whatever the build installs: a program of its own folder
# joins it with an install() rule there (install(TARGETS ... RUNTIME DESTINATION bin)), and
# scripts/test-package.sh lists the installed files it checks.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ratemend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ratemend")
set(CPACK_PACKAGE_CONTACT "Ratemend maintainers <ratemend@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "changes the VAT rate of goods in a Firebird product database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The operator picks the rate the goods have now and the rate they are to get,\n"
    "ticks goods and confirms twice, and every ticked item moves to the new rate\n"
    "with one committed update each. Every run is recorded in a CSV journal.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The package's documents, as Debian wants them: the copyright file as it stands, the changelog
# and the manual page compressed without a time stamp (the same bytes every build). The version
# has no Debian revision, so the package is native and its changelog is changelog.gz.
find_program(RATEMEND_GZIP gzip REQUIRED)
set(RM_DEB_DOCS ${CMAKE_BINARY_DIR}/debian)
set(RM_DEB_COMPRESSED)
foreach(doc changelog Ratemend.1 ratemend-cli.1)
  add_custom_command(OUTPUT ${RM_DEB_DOCS}/${doc}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${RM_DEB_DOCS}
                     COMMAND ${RATEMEND_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/${doc}
                             > ${RM_DEB_DOCS}/${doc}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/${doc}
                     COMMENT "Compressing the package's ${doc}")
  list(APPEND RM_DEB_COMPRESSED ${RM_DEB_DOCS}/${doc}.gz)
endforeach()
add_custom_target(deb_docs ALL DEPENDS ${RM_DEB_COMPRESSED})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${RM_DEB_DOCS}/changelog.gz
        DESTINATION share/doc/ratemend)
install(FILES ${RM_DEB_DOCS}/Ratemend.1.gz ${RM_DEB_DOCS}/ratemend-cli.1.gz DESTINATION share/man/man1)

include(CPack)
