# The hardening flags that the distribution builds its own packages with:
# the stack protector, _FORTIFY_SOURCE, format security, PIE and full RELRO
# (-z relro -z now).  A Release build has them, and so has a build of any
# other type with TOOLS_HARDENING; a sanitizer or fuzz build has none (the
# sanitizers take the place of the C library's checked functions).
#
# Where dpkg-buildflags is installed the flags come from it, as
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives them, so that
# the build follows the distribution.  Of what it gives only the optimisation
# level and the debug information are left out: those stay the build type's
# (-O3 in a Release build, where dpkg-buildflags says -O2 -g).  Elsewhere a
# fixed set that g++ and clang take stands in.
#
# Sets tools_hardening, whether this build has the flags; the install test
# checks the installed programs for them when it does.
set(tools_hardening OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR TOOLS_HARDENING)
    if(TOOLS_SANITIZE OR TOOLS_FUZZ)
        message(STATUS "Hardening flags: none, as the sanitizers are on")
    else()
        set(tools_hardening ON)
    endif()
endif()
if(NOT tools_hardening)
    return()
endif()

find_program(TOOLS_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(TOOLS_DPKG_BUILDFLAGS)

# dpkg-buildflags KIND into the list VARIABLE, run in the source directory:
# its -ffile-prefix-map then writes the sources' paths from there.
function(tools_dpkg_buildflags kind variable)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${TOOLS_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g)")
    set(${variable} ${flags} PARENT_SCOPE)
endfunction()

if(TOOLS_DPKG_BUILDFLAGS)
    tools_dpkg_buildflags(CPPFLAGS hardening_compile)
    tools_dpkg_buildflags(CXXFLAGS hardening_cxx)
    tools_dpkg_buildflags(LDFLAGS hardening_link)
    list(APPEND hardening_compile ${hardening_cxx})
    set(hardening_source dpkg-buildflags)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # Debian's set, with PIE asked for in so many words: Debian's compilers
    # make position-independent executables by default, others need not.  A
    # _FORTIFY_SOURCE that a compiler defines of its own is taken back first,
    # so that it is not defined twice.
    set(hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                          -Wformat -Werror=format-security -fPIE)
    set(hardening_link -pie -Wl,-z,relro -Wl,-z,now)
    set(hardening_source "the fixed set, without dpkg-buildflags")
else()
    message(WARNING "Hardening flags: none known for ${CMAKE_CXX_COMPILER_ID} without dpkg-buildflags")
    set(tools_hardening OFF)
    return()
endif()

# _FORTIFY_SOURCE works on the optimiser's knowledge of sizes and warns
# without it: a build type that does not optimise goes without.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
string(REGEX MATCHALL "(^| )-O[^ ]*" levels "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
list(POP_BACK levels level)
string(STRIP "${level}" level)
if(level STREQUAL "" OR level STREQUAL "-O0")
    list(FILTER hardening_compile EXCLUDE REGEX "_FORTIFY_SOURCE")
    message(STATUS "Hardening flags: without _FORTIFY_SOURCE, which needs optimisation")
endif()

list(JOIN hardening_compile " " shown_compile)
list(JOIN hardening_link " " shown_link)
message(STATUS "Hardening flags (${hardening_source}): ${shown_compile}; linking: ${shown_link}")
add_compile_options(${hardening_compile})
add_link_options(${hardening_link})
