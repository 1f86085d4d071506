# Installing the suite like any Unix tool set: the programs into bin/, the
# manual pages into share/man, the sample data beside the documentation.
# `cmake --install build --prefix ~/.local` needs no root; `script/package`
# turns the same rules into a Debian package.
include(GNUInstallDirs)

set(TOOLS_PACKAGE_NAME portfolio-tools)
set(TOOLS_MAINTAINER "Portfolio tools maintainer <maintainer@example.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(tools_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TOOLS_PACKAGE_NAME})

install(TARGETS ${PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(tool IN LISTS PROGRAMS)
    install(FILES ${tool}/${tool}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES doc/portfolio-files.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# The README of an installed suite is written for its user, not for the
# source tree.
install(FILES doc/README.installed.md DESTINATION ${tools_docdir} RENAME README.md)
install(FILES doc/changelog DESTINATION ${tools_docdir})

# The copyright file states the licence of LICENSE in Debian's machine-readable
# form: its copyright line goes to the Copyright field, its terms, indented,
# to the License field.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n" license_copyright "${license}")
string(FIND "${license}" "Permission is hereby granted" license_terms_start)
if(NOT license_copyright OR license_terms_start EQUAL -1)
    message(FATAL_ERROR "LICENSE lacks its copyright line or the MIT licence's terms")
endif()
set(license_holders ${CMAKE_MATCH_1})
string(SUBSTRING "${license}" ${license_terms_start} -1 license_terms)
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms " ${license_terms}")
configure_file(cmake/copyright.in copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${tools_docdir})

# The sample files keep their CR LF line ends; the tools rewrite some of them
# in place, so a user works on a copy.
install(DIRECTORY samples/ DESTINATION ${tools_docdir}/samples
        PATTERN ".gitattributes" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TOOLS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOOLS_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console tools that keep a stock portfolio in plain text files")
set(CPACK_PACKAGE_DESCRIPTION
    "Small programs that keep track of a stock portfolio in plain text files:
listprep turns a ticker list into a control list, winnower picks the
portfolio's lines out of a quote listing, todecimal turns fractional or
decimal prices into hundredths, risefind keeps the days on which a price
rose, gaintotal totals two value columns in place and linecut removes lines
in place, each keeping a backup. pricedb writes the prices of the quote
files as price history for plain-text accounting (ledger, hledger,
beancount, CSV) and pricechart draws that history as an SVG chart or as
sparklines on the terminal. revalue writes each holding's value at the
latest close into the holdings file, or reports the holdings' gains and
yearly rates. Quoted listings with fractional prices, plain
CSV files with the symbol first and daily-history downloads are read.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package holds its manual pages and changelog compressed, and its
# lintian overrides.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/stage-debian-package.cmake)
set(CPACK_TOOLS_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TOOLS_DOCDIR ${tools_docdir})
set(CPACK_TOOLS_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs need the C and C++ runtime and nothing else; dpkg-shlibdeps
# writes the Depends line from the libraries they are linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
