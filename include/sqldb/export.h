// SQLDB_API marks the names that make up sqldb's public interface.
//
// The library is compiled with hidden visibility, so a shared libsqldb
// exports these names and nothing else: its internals stay free to change
// without breaking programs linked against it. In a static library the mark
// has no effect on the program that links it.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define SQLDB_API __attribute__((visibility("default")))
#else
#define SQLDB_API
#endif
