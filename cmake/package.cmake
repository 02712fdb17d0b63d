# The Debian package (scripts/package): what cmake --install puts in place,
# as one development package that installs below /usr.
set(CPACK_PACKAGE_NAME "libsqldb-dev")
set(CPACK_PACKAGE_VENDOR "sqldb")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "sqldb developers" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "sqldb is a C++20 library for form-based business applications: one class,\n\
clsSQLDB, is the data-access object behind one database form, over the\n\
embedded SQLite database or, through unixODBC, PostgreSQL and SQL Server.\n\
This package holds the headers, the library, its CMake package and its\n\
pkg-config file.")
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # The static library is linked together with SQLite and unixODBC.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-dev (>= 3.40)")
  if(SQLDB_WITH_ODBC)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", unixodbc-dev (>= 2.3.11)")
  endif()
endif()
if(SQLDB_WITH_ODBC)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, tdsodbc")
endif()
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
