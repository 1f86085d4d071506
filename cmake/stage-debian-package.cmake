# Run by cpack on the staged files before it makes the Debian package, for what
# Debian wants and an install into a prefix of one's own does not:
#   - the manual pages and the changelog gzip-compressed (policy 12.1, 12.7);
#     gzip -9n keeps neither name nor time in the file, so the same page gives
#     the same bytes;
#   - the package's lintian overrides, where lintian looks for them.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB_RECURSE compressed LIST_DIRECTORIES false "${staged}/${CPACK_TOOLS_MANDIR}/*")
list(FILTER compressed EXCLUDE REGEX "\\.gz$")
list(APPEND compressed "${staged}/${CPACK_TOOLS_DOCDIR}/changelog")
foreach(file IN LISTS compressed)
    execute_process(COMMAND gzip -9nf -- "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip -9n ${file} failed: ${status}")
    endif()
endforeach()

set(overrides "${staged}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${staged}/share/lintian/overrides")
file(COPY_FILE "${CPACK_TOOLS_LINTIAN_OVERRIDES}" "${overrides}")
file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
