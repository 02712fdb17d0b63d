"""sqldb: the data-access object of one database form, from Python.

    import sqldb

    with sqldb.connect("shop.db") as cn:                     # a SQLite file
        with sqldb.clsSQLDB(TableName="Customer", IDName="CustNo") as db:
            db.OpenRSObj(cn)
            db.GetAllID()
            name = sqldb.MakeTextBox("txtName")
            db.RelativeObj("Name", name, 1)
            for _ in db.rows():                              # each row, fetched and shown
                print(db.GetRSPosition(), name.Text)
        for row in cn.Execute("Select * From Customer"):     # rows as mappings
            print(row["CustNo"], row["Name"])

Members keep their C++ names and are found at run time in the object's
dispatch table: properties read and write as attributes (db.TableName,
db.GetErrMsg), methods are called (db.Move(-1), db.GetRSCount()), optional
arguments may be named (db.RecoverRS(sOrderClause="Name")), by-reference
arguments write back into a sqldb.Ref.

Values: None is Null, sqldb.Empty is Empty, str is text (UTF-16), int, float,
bool, decimal.Decimal (Currency), datetime (Date), lists (arrays) and objects
(sqldb.Connection, sqldb.Recordset, sqldb.Field, ..., controls).

A failure of a call raises sqldb.Failure (number, source, description); a name
the object lacks raises sqldb.MemberNotFound (438, also an AttributeError).
Guarded members return False and leave the error record (GetErrNo, GetErrMsg,
GetErrField), or raise sqldb.Refused on a form made with raise_refused=True.
Calls into the library let other Python threads run meanwhile.
"""

from __future__ import annotations

import os

from . import _native
from ._form import clsSQLDB
from ._native import Member, Object, OptionGroup
from ._objects import (
    Connection,
    Control,
    Error,
    Errors,
    Field,
    Fields,
    Properties,
    Property,
    Recordset,
    Row,
)
from ._objects import connection_string as _connection_string
from ._support import Empty, Failure, MemberNotFound, Ref, Refused
from ._version import __version__


def connect(target: str | os.PathLike[str]) -> Connection:
    """Opens a connection. A path (a str without '=', or a path object) is a
    SQLite file, created when it is missing; a str with '=' is a connection
    string ("Data Source=shop.db;Read Only=True", "Driver=...;", "DSN=...").
    `with sqldb.connect(...) as cn:` closes it at the end of the block."""
    return Connection.Open(_connection_string(target))


# Headless controls, from the presets.
def MakeTextBox(name: str) -> Control:
    """A text box: Text (its default member), MaxLength, Name, Enabled, Visible, hWnd."""
    return _native.MakeTextBox(name)


def MakeLabel(name: str) -> Control:
    """A label: Caption (its default member), Name."""
    return _native.MakeLabel(name)


def MakePictureBox(name: str) -> Control:
    """A picture box: Picture (an object or None), Name, hWnd."""
    return _native.MakePictureBox(name)


def MakeCheckBox(name: str) -> Control:
    """A check box: Value 0, 1 or 2 (its default member), Caption, Name, hWnd."""
    return _native.MakeCheckBox(name)


def MakeListBox(name: str) -> Control:
    """A list box: AddItem, RemoveItem, Clear, List(i), ListIndex, ListCount, Text."""
    return _native.MakeListBox(name)


def MakeComboBox(name: str) -> Control:
    """A combo box: a list box with a free edit Text."""
    return _native.MakeComboBox(name)


def MakeCustomControl(name: str) -> Control:
    """A control of the host's own making: uservalue (any value), zebValue, PercentMode."""
    return _native.MakeCustomControl(name)


def MakeOptionButton(group: OptionGroup, index: int) -> Control:
    """An option button of a group: setting one's Value to True clears the others."""
    return _native.MakeOptionButton(group, index)


def TypeText(control: Control, text: str) -> None:
    """Replaces a control's Text as a user typing does (cut to MaxLength)."""
    _native.TypeText(control, text)


def SetValue(control: Control, member: str, value: object) -> None:
    """Stores a property of a headless control as the user would (a click, a choice)."""
    _native.SetValue(control, member, value)


def describe(target: clsSQLDB | Object) -> str:
    """The dispatch table of a form object or object, one entry per line."""
    return _native.describe(target)


def members(target: clsSQLDB | Object) -> list[dict[str, object]]:
    """The entries of an object's dispatch table as dicts (id, name, kind,
    parameters, result)."""
    return _native.members(target)


def class_members() -> list[dict[str, object]]:
    """The entries of the form object's dispatch table."""
    return _native.class_members()


# The public classes are the package's, whichever module defines them.
for _cls in (clsSQLDB, Connection, Control, Error, Errors, Field, Fields, Properties, Property,
             Recordset, Row, Failure, MemberNotFound, Ref, Refused):
    _cls.__module__ = __name__
del _cls

__all__ = [
    "__version__", "connect", "Connection", "Recordset", "Fields", "Field", "Properties",
    "Property", "Errors", "Error", "Control", "Row", "Object", "Member", "OptionGroup",
    "clsSQLDB", "Empty", "Ref", "Failure", "MemberNotFound", "Refused",
    "describe", "members", "class_members", "MakeTextBox", "MakeLabel", "MakePictureBox",
    "MakeCheckBox", "MakeListBox", "MakeComboBox", "MakeCustomControl", "MakeOptionButton",
    "TypeText", "SetValue",
]
