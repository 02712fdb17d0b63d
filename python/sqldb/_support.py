"""The module's plain Python types: the failure, the by-reference box, Empty."""


class Failure(Exception):
    """A failure of a call: number, source and description, as the platform reports them."""

    def __init__(self, number, source, description):
        super().__init__(number, source, description)
        self.number = number
        self.source = source
        self.description = description

    def __str__(self):
        return f"{self.number} ({self.source}): {self.description}"


class MemberNotFound(Failure, AttributeError):
    """Failure 438 for a name the object does not have; also an AttributeError."""


class Ref:
    """A variable passed by reference.

    A by-reference parameter the member changes writes its value back into
    ``ref.value``, also when the member fails:

        v = sqldb.Ref("CustNo")
        db.GetFieldNumber(v)      # v.value is now the field name as text

    A plain value passed for such a parameter is passed as a copy.
    """

    __slots__ = ("value",)

    def __init__(self, value=None):
        self.value = value

    def __repr__(self):
        return f"sqldb.Ref({self.value!r})"


class _EmptyType:
    """The Empty Variant: no value yet; distinct from None (Null) and from ''."""

    _instance = None

    def __new__(cls):
        if cls._instance is None:
            cls._instance = super().__new__(cls)
        return cls._instance

    def __repr__(self):
        return "sqldb.Empty"

    def __bool__(self):
        return False

    def __reduce__(self):
        return (_EmptyType, ())


Empty = _EmptyType()
