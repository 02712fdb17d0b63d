"""sqldb.clsSQLDB: the form object, with Python's protocols over its
members (every member is still reached by its own name)."""

from __future__ import annotations

from collections.abc import Iterator
from typing import Any

from . import _native
from ._members import FormMembers
from ._support import Failure, Refused


def _key_fields(value: Any) -> Any:
    """IDName as the object takes it, a list of field names: a str is a key
    of one field (db.IDName = "CustNo"). Anything else is refused here,
    naming IDName, rather than as a bare type mismatch when the form opens."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, (list, tuple)) and all(isinstance(name, str) for name in value):
        return value
    raise Failure(13, "sqldb.Python", f"Type mismatch: IDName takes the key field names, a list "
                  f"of str (or a str for one field), not {value!r}")


class clsSQLDB(FormMembers):
    """The data-access object of one database form.

        db = sqldb.clsSQLDB(TableName="Customer", IDName="CustNo")
        with db:                      # CloseDBObj at the end; the connection stays yours
            db.OpenRSObj(cn)
            db.GetAllID()
            for _ in db.rows():       # every row of the key list, fetched and shown
                print(db.Value("Name"))

    Keyword arguments set properties by name. IDName takes a str as the one
    key field. With raise_refused=True a member that returns False with an
    error record raises sqldb.Refused (number, message, field) instead; a
    member that answers a question (IsZeroRecords, HasUnsavedChanges) still
    answers False, and so does Find that finds nothing. len(db) is
    GetRSCount() (which clears the error record, as it does).
    """

    __slots__ = ()

    def __init__(self, *, raise_refused: bool = False, **properties: Any) -> None:
        super().__init__()
        self._raise_refused = bool(raise_refused)
        for name, value in properties.items():
            setattr(self, name, value)

    def __setattr__(self, name: str, value: Any) -> None:
        if name.lower() == "idname":
            value = _key_fields(value)
        _native._set_attribute(self, name, value)

    @property
    def raise_refused(self) -> bool:
        """Whether a member that returns False with an error record raises
        sqldb.Refused."""
        return self._raise_refused

    @raise_refused.setter
    def raise_refused(self, on: bool) -> None:
        self._raise_refused = bool(on)

    def rows(self, show: bool = True) -> Iterator[clsSQLDB]:
        """Moves through the key list as it is loaded (GetAllID loads it
        whole): the first row, then each next one, the current row fetched
        and, with show, shown in the bound controls. Yields the form on each
        row. Ends after the last row (or at once with no rows); a move that
        fails (a lock, a lost connection) raises sqldb.Refused, since the
        rows after it were not read."""
        if not self._step(0):
            return
        while True:
            if show:
                self.Show()
            yield self
            if not self._step(-1):
                return

    def _step(self, target: int) -> bool:
        """One move of rows(): False at the end of the key list."""
        try:
            if self.Move(target):
                return True
        except Refused as refused:
            if refused.number == 0:
                return False
            raise
        number = self.GetErrNo
        if number == 0:
            return False  # past the last row, or no rows: a refused condition
        raise Refused(number, self.GetErrMsg, self.GetErrField, "Move")

    def __len__(self) -> int:
        return int(self.GetRSCount())

    def __enter__(self) -> clsSQLDB:
        return self

    def __exit__(self, *exception: object) -> None:
        self.CloseDBObj()


# help(sqldb.clsSQLDB) lists every member of the table too.
clsSQLDB.__doc__ = (clsSQLDB.__doc__ or "") + "\n" + (FormMembers.__doc__ or "")
