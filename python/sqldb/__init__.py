"""sqldb: the data-access object of one database form, from Python.

Members keep their C++ names and are resolved at run time through the
object's dispatch table (GetIDsOfNames, then Invoke):

    import sqldb
    cn = sqldb.Connection.Open("Data Source=shop.db")
    db = sqldb.clsSQLDB()
    db.TableName = "Customer"
    db.IDName = ["CustNo"]
    db.OpenRSObj(cn)
    db.GetAllID()
    db.Move(-1)
    print(db.GetErrNo, db.GetErrMsg)

Values: None is Null, sqldb.Empty is Empty, str is text (UTF-16), int, float,
bool, decimal.Decimal (Currency), datetime (Date), lists (arrays) and
sqldb.Object (connections, record sets, fields, controls).

Properties read and write as attributes; methods are called. Optional
arguments take their defaults and may be named (db.RecoverRS(sOrderClause=
"Name")). By-reference arguments write back into a sqldb.Ref. A failure of a
call raises sqldb.Failure with number, source and description; a name the
object lacks raises sqldb.MemberNotFound (438, also an AttributeError).
sqldb.describe(obj) lists an object's members with their dispatch ids.
"""

from ._support import Empty, Failure, MemberNotFound, Ref
from ._native import (
    MakeCheckBox,
    MakeComboBox,
    MakeCustomControl,
    MakeLabel,
    MakeListBox,
    MakeOptionButton,
    MakePictureBox,
    MakeTextBox,
    Member,
    Object,
    OptionGroup,
    SetValue,
    TypeText,
    class_members,
    clsSQLDB,
    describe,
    members,
)
from . import _native


class Connection:
    """Connections of the record-set service."""

    @staticmethod
    def Open(connection_string):
        """Opens a connection: "Data Source=<file or :memory:>" for SQLite,
        "Driver=...;" or "DSN=...;" for ODBC. Returns a sqldb.Object."""
        return _native._open_connection(connection_string)


def Recordset():
    """A new, closed record set: rs.Open(source, cn) opens it."""
    return _native._new_recordset()


__all__ = [
    "Connection", "Empty", "Failure", "MemberNotFound", "Object", "OptionGroup", "Recordset",
    "Ref", "clsSQLDB", "describe", "members", "class_members", "MakeTextBox", "MakeLabel",
    "MakePictureBox", "MakeCheckBox", "MakeListBox", "MakeComboBox", "MakeCustomControl",
    "MakeOptionButton", "TypeText", "SetValue", "Member",
]
