"""The classes of the platform objects: what Python's protocols do with a
connection, a record set and their parts. Every object of an interface is an
instance of its class here (the native module makes them so), and every
member of its table is still reached by its own name."""

from __future__ import annotations

import os
from collections.abc import Iterator, Mapping
from typing import TYPE_CHECKING, Any

from . import _native
from ._members import (
    ConnectionMembers,
    ErrorMembers,
    ErrorsMembers,
    FieldMembers,
    FieldsMembers,
    PropertiesMembers,
    PropertyMembers,
    RecordsetMembers,
)
from ._support import Failure

_ASCII_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def _fold(name: str) -> str:
    """A name without regard to ASCII letter case, as the tables match names."""
    return name.translate(_ASCII_LOWER)


class Connection(ConnectionMembers):
    """A connection of the record-set service. Open one with sqldb.connect()
    or Connection.Open(); `with` closes it at the end of the block."""

    __slots__ = ()

    def __new__(cls, *args: Any, **kwargs: Any) -> Connection:
        raise TypeError("sqldb.Connection: open one with sqldb.connect(...) or "
                        "sqldb.Connection.Open(connection_string)")

    @staticmethod
    def Open(connection_string: str) -> Connection:
        """Opens a connection string: "Data Source=<file or :memory:>" for
        SQLite (see README for its keys), "Driver=...;" or "DSN=...;" for
        ODBC. A file path alone is refused: sqldb.connect() takes one."""
        if not isinstance(connection_string, str):
            raise TypeError(f"Connection.Open takes a connection string (str), not "
                            f"{type(connection_string).__name__}: sqldb.connect() takes a path")
        if "=" not in connection_string:
            # Opening it as a file would create one, named after a mistyped
            # connection string. Only a path-like text is repeated: it holds
            # no password.
            if ";" in connection_string or not connection_string.strip():
                hint = "a SQLite file is \"Data Source=<path>\""
            else:
                hint = f"for a SQLite file write \"Data Source={connection_string}\""
            raise Failure(3001, "sqldb.Connection",
                          f"The connection string has no '=': {hint}, or use sqldb.connect(path)")
        return _native._open_connection(connection_string)

    def __enter__(self) -> Connection:
        return self

    def __exit__(self, *exception: object) -> None:
        if self.State:
            self.Close()


class Row(Mapping[str, Any]):
    """One row of a record set: its values by field name (matched without
    regard to ASCII letter case), in the order of the fields."""

    __slots__ = ("_names", "_index", "_values")

    def __init__(self, names: tuple[str, ...], index: dict[str, int], values: list[Any]) -> None:
        self._names = names
        self._index = index
        self._values = values

    def __getitem__(self, name: str) -> Any:
        i = self._index.get(_fold(name)) if isinstance(name, str) else None
        if i is None:
            raise KeyError(name)
        return self._values[i]

    def __iter__(self) -> Iterator[str]:
        return iter(self._names)

    def __len__(self) -> int:
        return len(self._names)

    def __repr__(self) -> str:
        return "Row({" + ", ".join(f"{n!r}: {v!r}" for n, v in zip(self._names, self._values)) + "})"


class Recordset(RecordsetMembers):
    """A record set. sqldb.Recordset() makes a new, closed one (rs.Open(source,
    cn) opens it); cn.Execute(...) and db.GetRSObj hand out open ones.

    `for row in rs` reads every row from the first as a Row (a mapping of
    field name to value) and puts the record set back on the row it was on;
    len(rs) is its RecordCount; `with` closes it at the end of the block."""

    __slots__ = ()

    def __new__(cls) -> Recordset:
        return _native._new_recordset()

    def __init__(self) -> None:
        pass  # made by __new__ (or by the native module, for a record set handed out)

    def __iter__(self) -> Iterator[Row]:
        fields = list(self.Fields)
        names = tuple(f.Name for f in fields)
        index: dict[str, int] = {}
        for i, name in enumerate(names):
            index.setdefault(_fold(name), i)
        if self.BOF and self.EOF:
            return
        bookmark = None if self.BOF or self.EOF else self.Bookmark
        self.MoveFirst()
        try:
            while not self.EOF:
                yield Row(names, index, [f.Value for f in fields])
                self.MoveNext()
        finally:
            if bookmark is not None:
                self.Bookmark = bookmark

    def __len__(self) -> int:
        return int(self.RecordCount)

    def __enter__(self) -> Recordset:
        return self

    def __exit__(self, *exception: object) -> None:
        if self.State:
            self.Close()


class Fields(FieldsMembers):
    """The fields of a record set's current row: rs.Fields("Name"),
    rs.Fields["Name"], len() and iteration."""

    __slots__ = ()


class Field(FieldMembers):
    """A field: its Value at the current row, Name, Type, DefinedSize, ..."""

    __slots__ = ()


class Properties(PropertiesMembers):
    """The dynamic properties of a field (Optimize, Default)."""

    __slots__ = ()


class Property(PropertyMembers):
    """A dynamic property: Name and Value."""

    __slots__ = ()


class Errors(ErrorsMembers):
    """The provider errors of a connection's last refused operation:
    cn.Errors(0).Description, len() and iteration."""

    __slots__ = ()


class Error(ErrorMembers):
    """One provider error: Description, NativeError, SQLState, Source, Number."""

    __slots__ = ()


class Control(_native.Object):
    """A headless control (MakeTextBox, ...): its members by name, found at
    run time; calling it reads its default member."""

    __slots__ = ()

    if TYPE_CHECKING:  # for type checkers only: a real __getattr__ would bypass the lookup by name
        def __getattr__(self, name: str) -> Any: ...

        def __setattr__(self, name: str, value: Any) -> None: ...

for _name, _cls in [("Connection", Connection), ("Recordset", Recordset), ("Fields", Fields),
                    ("Field", Field), ("Properties", Properties), ("Property", Property),
                    ("Errors", Errors), ("Error", Error), ("", Control)]:
    _native._register_class(_name, _cls)
del _name, _cls


def connection_string(target: str | os.PathLike[str]) -> str:
    """What sqldb.connect() opens: a str with '=' as it stands, any other str
    or path as the SQLite file "Data Source=<path>" (quoted where the path
    holds ';', quotes, braces, '=' or spaces at either end)."""
    if isinstance(target, os.PathLike):
        path = os.fsdecode(os.fspath(target))
    elif isinstance(target, str):
        if "=" in target:
            return target
        path = target
    else:
        raise TypeError(f"sqldb.connect takes a path or a connection string, not "
                        f"{type(target).__name__}")
    if not path:
        raise ValueError("sqldb.connect: the path is empty")
    plain = path.strip(" \t\r\n") == path and not any(c in path for c in ';"{}=')
    return "Data Source=" + (path if plain else "{" + path.replace("}", "}}") + "}")
