"""The module's plain Python types: the failures, the by-reference box, Empty,
and what the native module asks of the package (refusals, signatures)."""

from __future__ import annotations

import inspect
from typing import Any


class Failure(Exception):
    """A failure of a call: number, source and description, as the platform reports them."""

    def __init__(self, number: int, source: str, description: str) -> None:
        super().__init__(number, source, description)
        self.number = number
        self.source = source
        self.description = description

    def __str__(self) -> str:
        return f"{self.number} ({self.source}): {self.description}"


class MemberNotFound(Failure, AttributeError):
    """Failure 438 for a name the object does not have; also an AttributeError."""


class Refused(Exception):
    """A member of a form in raising mode returned False and left an error
    record: its number (0 for a refused condition such as the last row, -999
    for a key already taken), its message and the bound field it is about
    (empty when it concerns no single field)."""

    def __init__(self, number: int, message: str, field: str = "", member: str = "") -> None:
        super().__init__(number, message, field)
        self.number = number
        self.message = message
        self.field = field
        self.member = member

    def __str__(self) -> str:
        text = f"{self.member} refused" if self.member else "refused"
        text += f" ({self.number})"
        if self.field:
            text += f", field {self.field}"
        return text + (f": {self.message}" if self.message else "")


def refusal(member: str, number: int, message: str, field: str) -> None:
    """Called by the native module when a member of a form in raising mode
    returned False. A member that answers a question (IsZeroRecords,
    HasUnsavedChanges: its name begins with Is or Has) is answered, not
    refused; a False with an empty error record (Find that finds nothing) is
    a plain answer too. Anything else raises Refused."""
    if member[:2] in ("Is", "is") or member[:3] in ("Has", "has"):
        return
    if number == 0 and not message and not field:
        return
    raise Refused(number, message, field, member)


class Ref:
    """A variable passed by reference.

    A by-reference parameter the member changes writes its value back into
    ``ref.value``, also when the member fails:

        v = sqldb.Ref("CustNo")
        db.GetFieldNumber(v)      # v.value is now the field name as text

    A plain value passed for such a parameter is passed as a copy.
    """

    __slots__ = ("value",)

    def __init__(self, value: Any = None) -> None:
        self.value = value

    def __repr__(self) -> str:
        return f"sqldb.Ref({self.value!r})"


class _EmptyType:
    """The Empty Variant: no value yet; distinct from None (Null) and from ''."""

    _instance = None

    def __new__(cls) -> _EmptyType:
        if cls._instance is None:
            cls._instance = super().__new__(cls)
        return cls._instance

    def __repr__(self) -> str:
        return "sqldb.Empty"

    def __bool__(self) -> bool:
        return False

    def __reduce__(self) -> tuple[type, tuple[()]]:
        return (_EmptyType, ())


Empty = _EmptyType()


def member_signature(entry: dict[str, Any] | None) -> inspect.Signature:
    """The inspect.Signature of a member from its table entry (a method of a
    control, which has no table, takes any arguments)."""
    from . import _entries  # the package's classes, imported once they exist

    return _entries.signature(entry)
