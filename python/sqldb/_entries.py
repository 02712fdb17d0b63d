"""The Python forms of the dispatch tables' entries: which names read as
properties and which are called, the annotation of each type, and the
inspect.Signature of a member. The native module gives a member's
__signature__ from here, and the stubs (sqldb/__init__.pyi) are written from
the same forms, so the two always agree."""

from __future__ import annotations

import inspect
from dataclasses import dataclass, field
from typing import Any

# The table's type names (dispatch::TypeName) as Python annotations.
_ANNOTATIONS = {
    "": "None",
    "String": "str",
    "Boolean": "bool",
    "Integer": "int",
    "Long": "int",
    "Variant": "Any",
    "Object": "Object",
    "Connection": "Connection",
    "Recordset": "Recordset",
}
_OBJECT_TYPES = {"Object", "Connection", "Recordset"}


def annotation(type_name: str, interface: str = "") -> str:
    """The annotation of a result: an object result names its interface's
    class when the table knows it (Fields, Field, ...)."""
    if type_name in _OBJECT_TYPES and interface:
        return interface
    return _ANNOTATIONS[type_name]


def parameter_annotation(parameter: dict[str, Any]) -> str:
    """The annotation of a parameter: an object parameter also takes None
    (Nothing); a by-reference one also takes a sqldb.Ref to write back into."""
    text = _ANNOTATIONS[parameter["type"]]
    if parameter["type"] in _OBJECT_TYPES:
        text += " | None"
    if parameter["byref"]:
        text += " | Ref"
    return text


def default_text(value: Any) -> str:
    """A default value as the stubs write it."""
    from ._support import Empty

    if value is Empty:
        return "Empty"
    return repr(value)


@dataclass
class Name:
    """The entries of one member name: a method, or the accesses of a property."""

    name: str
    id: int
    method: dict[str, Any] | None = None
    get: dict[str, Any] | None = None
    put: list[dict[str, Any]] = field(default_factory=list)  # let and set

    @property
    def is_property(self) -> bool:
        """Read and written as an attribute: a get without required
        parameters, or a write-only property. Anything else is called."""
        if self.method is not None:
            return False
        if self.get is not None:
            return all(p["optional"] for p in self.get["parameters"])
        return bool(self.put)

    @property
    def callable_entry(self) -> dict[str, Any]:
        entry = self.method or self.get
        assert entry is not None
        return entry

    @property
    def put_annotation(self) -> str:
        """What an assignment takes: the value of a let, an object (or None)
        of a set."""
        texts: list[str] = []
        for entry in self.put:
            p = entry["parameters"][0]
            text = _ANNOTATIONS[p["type"]]
            if entry["kind"] == "set" or p["type"] in _OBJECT_TYPES:
                text = "Object" if text == "Any" else text
                text += " | None"
            for part in text.split(" | "):
                if part not in texts:
                    texts.append(part)
        return " | ".join(texts)


def names(entries: list[dict[str, Any]]) -> list[Name]:
    """The entries of a table grouped by member name, in the table's order."""
    out: dict[str, Name] = {}
    for entry in entries:
        n = out.setdefault(entry["name"], Name(entry["name"], entry["id"]))
        if entry["kind"] == "method":
            n.method = entry
        elif entry["kind"] == "get":
            n.get = entry
        else:
            n.put.append(entry)
    return list(out.values())


def _evaluate(text: str) -> Any:
    import sqldb

    return eval(text, {"Any": Any, **vars(sqldb)})  # names of the package only


def signature(entry: dict[str, Any] | None) -> inspect.Signature:
    """The signature of a member: its parameters by name with their defaults
    and annotations, and its result."""
    if entry is None:
        return inspect.Signature(
            [inspect.Parameter("args", inspect.Parameter.VAR_POSITIONAL)])
    parameters = []
    for p in entry["parameters"]:
        default = p["default"] if p["optional"] else inspect.Parameter.empty
        parameters.append(
            inspect.Parameter(p["name"], inspect.Parameter.POSITIONAL_OR_KEYWORD, default=default,
                              annotation=_evaluate(parameter_annotation(p))))
    result = _evaluate(annotation(entry["result"], entry.get("interface", "")))
    return inspect.Signature(parameters, return_annotation=result)
