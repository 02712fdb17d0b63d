"""Writes sqldb/_members.pyi, the members of every dispatch table as type
checkers and editors read them, from the tables of the built module.

    PYTHONPATH=<build>/python python3 write_stubs.py <build>/python/sqldb/_members.pyi

Run by the build after the module is linked. A property of the table (a read
without required parameters, or a write-only one) becomes a property, with a
setter where the table lets it be written; everything else is a method with
its parameters, defaults and result. An object's default member (id 0) is
also its __call__ and __getitem__, and a collection (Count and Item) has
__len__ and __iter__, as the module gives them.
"""

from __future__ import annotations

import re
import sys
from typing import Any

from sqldb import _entries, _members, _native

HEADER = '''\
# The members of each dispatch table, for type checkers and editors.
# Written from the tables when the module is built (python/tools/write_stubs.py):
# do not edit.
from __future__ import annotations

from collections.abc import Iterator
from typing import Any, NoReturn

from . import _objects
from ._native import Object
from ._support import Empty, Ref
'''

# The package's classes, named through their module: inside a class, a bare
# name would be the member of that name (Recordset.Fields is a property).
_CLASSES = re.compile(r"\b(Connection|Recordset|Fields|Field|Properties|Property|Errors|Error)\b")


def qualified(annotation: str) -> str:
    return _CLASSES.sub(r"_objects.\1", annotation)


def docstring(text: str, indent: str) -> str:
    text = text.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    return f'{indent}"""{text}"""\n' if text else f"{indent}...\n"


def parameters(entry: dict[str, Any]) -> str:
    out = ["self"]
    for p in entry["parameters"]:
        text = f"{p['name']}: {qualified(_entries.parameter_annotation(p))}"
        if p["optional"]:
            text += f" = {_entries.default_text(p['default'])}"
        out.append(text)
    return ", ".join(out)


def result(entry: dict[str, Any]) -> str:
    return qualified(_entries.annotation(entry["result"], entry.get("interface", "")))


def method(name: str, entry: dict[str, Any]) -> str:
    return (f"    def {name}({parameters(entry)}) -> {result(entry)}:\n"
            + docstring(entry["description"], "        "))


def prop(n: _entries.Name) -> str:
    out = "    @property\n"
    if n.get is not None:
        out += f"    def {n.name}(self) -> {result(n.get)}:\n" + docstring(n.get["description"], "        ")
    else:
        out += (f"    def {n.name}(self) -> NoReturn:\n"
                + docstring(n.put[0]["description"] + " (Write-only.)", "        "))
    if n.put:
        out += (f"    @{n.name}.setter\n"
                f"    def {n.name}(self, value: {qualified(n.put_annotation)}) -> None: ...\n")
    return out


def table_class(class_name: str, interface: str, entries: list[dict[str, Any]]) -> str:
    base = "" if interface == "_clsSQLDB" else "(Object)"
    out = f"\n\nclass {class_name}{base}:\n"
    out += docstring(f"The members of {interface}, found by name at run time.", "    ")
    grouped = _entries.names(entries)
    for n in grouped:
        out += "\n" + (prop(n) if n.is_property else method(n.name, n.callable_entry))
    by_name = {n.name: n for n in grouped}
    default = next((n for n in grouped if n.id == 0), None)
    if default is not None and interface != "_clsSQLDB":
        entry = default.callable_entry if not default.is_property else default.get
        if entry is not None:
            out += "\n" + method("__call__", entry)
            if entry["parameters"]:
                p = entry["parameters"][0]
                out += (f"\n    def __getitem__(self, {p['name']}: "
                        f"{qualified(_entries.parameter_annotation(p))}) -> {result(entry)}: ...\n")
    if "Count" in by_name and "Item" in by_name:
        item = by_name["Item"].callable_entry
        out += (f"\n    def __len__(self) -> int: ...\n"
                f"\n    def __iter__(self) -> Iterator[{result(item)}]: ...\n")
    return out


def main(path: str) -> None:
    tables = _native._interfaces()
    missing = set(tables) ^ set(_members.INTERFACES)
    if missing:
        sys.exit(f"write_stubs: tables and sqldb._members.INTERFACES differ: {sorted(missing)}")
    text = HEADER
    for interface, class_name in _members.INTERFACES.items():
        text += table_class(class_name, interface, tables[interface])
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
