# Install rules of sqldb: the public headers, the library, the CMake package
# (find_package(sqldb CONFIG) gives sqldb::sqldb) and the pkg-config file.
#
# The package is one config file with optional components: the core is
# always there, and each optional part (the Qt adapter, ...) that was built
# installs its own component file beside it with sqldb_install_component().
include(CMakePackageConfigHelpers)

set(SQLDB_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/sqldb"
    CACHE STRING "Where the CMake package of sqldb is installed, below the prefix")
set(SQLDB_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where the pkg-config file of sqldb is installed, below the prefix")

# sqldb_install_component(<name> TARGETS <target>...
#                         [DEPENDENCIES "<find_dependency arguments>"...]
#                         [HEADERS <file>...])
#
# Installs the targets of an optional part as the component <name> of the
# package: find_package(sqldb CONFIG COMPONENTS <name>) then finds each
# dependency (e.g. "Qt6 COMPONENTS Widgets") and defines sqldb::<target>.
# HEADERS go to include/sqldb beside the core's. Does nothing when
# SQLDB_INSTALL is off.
function(sqldb_install_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;DEPENDENCIES;HEADERS")
  if(NOT SQLDB_INSTALL)
    return()
  endif()
  install(TARGETS ${arg_TARGETS} EXPORT sqldb-${name}-targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT sqldb-${name}-targets NAMESPACE sqldb::
          DESTINATION ${SQLDB_INSTALL_CMAKEDIR} FILE sqldb-${name}-targets.cmake)
  if(arg_HEADERS)
    install(FILES ${arg_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sqldb)
  endif()
  set(text "# The ${name} component of sqldb, read by sqldb-config.cmake.\n")
  string(APPEND text "include(CMakeFindDependencyMacro)\n")
  foreach(dependency IN LISTS arg_DEPENDENCIES)
    string(APPEND text "find_dependency(${dependency})\n")
  endforeach()
  string(APPEND text "include(\"\${CMAKE_CURRENT_LIST_DIR}/sqldb-${name}-targets.cmake\")\n")
  set(file "${PROJECT_BINARY_DIR}/cmake/sqldb-${name}.cmake")
  file(WRITE "${file}" "${text}")
  install(FILES "${file}" DESTINATION ${SQLDB_INSTALL_CMAKEDIR})
endfunction()

# The core: headers, library, package and pkg-config file.
function(sqldb_install_core)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/sqldb
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
  install(TARGETS sqldb EXPORT sqldb-targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT sqldb-targets NAMESPACE sqldb::
          DESTINATION ${SQLDB_INSTALL_CMAKEDIR} FILE sqldb-targets.cmake)

  # A static library needs its dependencies at the user's link; a shared one
  # has them recorded in itself.
  if(BUILD_SHARED_LIBS)
    set(SQLDB_STATIC FALSE)
    set(SQLDB_PC_REQUIRES "Requires.private")
  else()
    set(SQLDB_STATIC TRUE)
    set(SQLDB_PC_REQUIRES "Requires")
  endif()
  set(SQLDB_PC_MODULES "sqlite3")
  if(SQLDB_WITH_ODBC)
    string(APPEND SQLDB_PC_MODULES ", odbc")
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sqldb-config.cmake.in
                                ${PROJECT_BINARY_DIR}/cmake/sqldb-config.cmake
                                INSTALL_DESTINATION ${SQLDB_INSTALL_CMAKEDIR})
  # Before 1.0 a minor version may change the interface: only the same
  # major.minor is compatible.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/sqldb-config-version.cmake
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/cmake/sqldb-config.cmake
                ${PROJECT_BINARY_DIR}/cmake/sqldb-config-version.cmake
          DESTINATION ${SQLDB_INSTALL_CMAKEDIR})

  # The pkg-config file finds its prefix from where it lies, so that an
  # installed tree can be moved (a package unpacked into another root).
  if(IS_ABSOLUTE "${SQLDB_INSTALL_PKGCONFIGDIR}")
    set(SQLDB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH up "/${SQLDB_INSTALL_PKGCONFIGDIR}" "/")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(SQLDB_PC_PREFIX "\${pcfiledir}/${up}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sqldb.pc.in ${PROJECT_BINARY_DIR}/cmake/sqldb.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/cmake/sqldb.pc DESTINATION ${SQLDB_INSTALL_PKGCONFIGDIR})
endfunction()
