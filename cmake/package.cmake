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
# Beside it, where the Python module was built, python3-sqldb: the package
# sqldb for Debian's python3, with the library linked into its module.
if(SQLDB_PYTHON_PACKAGE)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified python3)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME "libsqldb-dev")
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_NAME "python3-sqldb")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SECTION "python")
  string(REPLACE "." ";" python_version "${SQLDB_PYTHON_VERSION}")
  list(GET python_version 0 python_major)
  list(GET python_version 1 python_minor)
  math(EXPR python_next "${python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_DEPENDS
      "python3 (>= ${SQLDB_PYTHON_VERSION}), python3 (<< ${python_major}.${python_next}), libsqlite3-0 (>= 3.40)")
  if(SQLDB_WITH_ODBC)
    string(APPEND CPACK_DEBIAN_PYTHON3_PACKAGE_DEPENDS ", libodbc2 (>= 2.3.11)")
  endif()
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SHLIBDEPS OFF)
  # (The summary line is the project's, shared with libsqldb-dev.)
  set(CPACK_DEBIAN_PYTHON3_DESCRIPTION
    "The Python package sqldb, for Debian's python3: clsSQLDB, the data-access\n\
object behind one database form, over the embedded SQLite database or,\n\
through unixODBC, PostgreSQL and SQL Server, with its members reached by\n\
name, headless controls, stubs for type checkers and a console\n\
(python3 -m sqldb). The library is linked into its module.")
endif()
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
