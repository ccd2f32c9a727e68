# The Debian package (scripts/package.sh): the program, its desktop entry and icon. The Qt
# libraries it links are found by dpkg-shlibdeps; the Firebird client library and the embedded
# engine (for a database named by a local path) are loaded at run time and so named here, as is
# the package of Qt's Russian texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ratemend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ratemend")
set(CPACK_PACKAGE_CONTACT "Ratemend maintainers <ratemend@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "changes the VAT rate of goods in a Firebird product database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The operator picks the rate the goods have now and the rate they are to get,\n"
    "ticks goods and confirms twice, and every ticked item moves to the new rate with\n"
    "one committed update each. Every run is recorded in a CSV journal.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
