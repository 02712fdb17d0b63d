"""The stubs against the dispatch tables: every member of every table, as a
property or a method, with its parameters, defaults and types; the live
members' signatures agree with them; and a type checker reads them, telling
a property from a method (when mypy is installed)."""

import ast
import inspect
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import sqldb
from sqldb import _members, _native

# How the tables' types read in the stubs.
TYPES = {"": "None", "String": "str", "Boolean": "bool", "Integer": "int", "Long": "int",
         "Variant": "Any", "Object": "Object", "Connection": "_objects.Connection",
         "Recordset": "_objects.Recordset"}
OBJECTS = {"Object", "Connection", "Recordset"}


def stub_classes():
    path = os.path.join(os.path.dirname(sqldb.__file__), "_members.pyi")
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}


def functions(cls):
    """name -> [FunctionDef], the getter before its setter."""
    out = {}
    for node in cls.body:
        if isinstance(node, ast.FunctionDef):
            out.setdefault(node.name, []).append(node)
    return out


def decorators(node):
    return [ast.unparse(d) for d in node.decorator_list]


def expected_parameter(p):
    text = TYPES[p["type"]]
    if p["type"] in OBJECTS:
        text += " | None"
    if p["byref"]:
        text += " | Ref"
    return text


def expected_result(entry):
    if entry["result"] in OBJECTS and entry["interface"]:
        return "_objects." + entry["interface"]
    return TYPES[entry["result"]]


def default_value(node):
    if isinstance(node, ast.Name) and node.id == "Empty":
        return sqldb.Empty
    return ast.literal_eval(node)


class StubsAgainstTables(unittest.TestCase):
    def check_method(self, cls_name, node, entry):
        where = f"{cls_name}.{node.name}"
        self.assertEqual(decorators(node), [], where)
        args = node.args.args
        self.assertEqual([a.arg for a in args], ["self"] + [p["name"] for p in entry["parameters"]],
                         where)
        self.assertEqual([ast.unparse(a.annotation) for a in args[1:]],
                         [expected_parameter(p) for p in entry["parameters"]], where)
        optional = [p for p in entry["parameters"] if p["optional"]]
        self.assertEqual(len(node.args.defaults), len(optional), where)
        for p, default in zip(optional, node.args.defaults):
            value = default_value(default)
            self.assertEqual((type(value), value), (type(p["default"]), p["default"]), where)
        self.assertEqual(ast.unparse(node.returns), expected_result(entry), where)

    def test_every_member_of_every_table(self):
        classes = stub_classes()
        tables = _native._interfaces()
        self.assertEqual(set(tables), set(_members.INTERFACES))
        for interface, entries in tables.items():
            cls_name = _members.INTERFACES[interface]
            with self.subTest(interface):
                defs = functions(classes[cls_name])
                by_name = {}
                for entry in entries:
                    by_name.setdefault(entry["name"], {})[entry["kind"]] = entry
                self.assertEqual({n for n in defs if not n.startswith("__")}, set(by_name))
                for name, kinds in by_name.items():
                    nodes = defs[name]
                    get = kinds.get("get")
                    puts = [kinds[k] for k in ("let", "set") if k in kinds]
                    if "method" in kinds or (get and any(not p["optional"]
                                                         for p in get["parameters"])):
                        self.assertEqual(len(nodes), 1, name)
                        self.check_method(cls_name, nodes[0], kinds.get("method") or get)
                        continue
                    self.assertEqual(decorators(nodes[0]), ["property"], name)
                    result = ast.unparse(nodes[0].returns)
                    self.assertEqual(result, expected_result(get) if get else "NoReturn", name)
                    if puts:
                        self.assertEqual(decorators(nodes[1]), [f"{name}.setter"], name)
                        values = {TYPES[p["type"]] for e in puts for p in e["parameters"]}
                        setter = ast.unparse(nodes[1].args.args[1].annotation).split(" | ")
                        for value in values - {"Any"}:
                            self.assertIn(value, setter, name)
                    else:
                        self.assertEqual(len(nodes), 1, name)

    def test_live_members_have_the_signatures_of_the_stubs(self):
        classes = stub_classes()
        db = sqldb.clsSQLDB()
        cn = sqldb.connect(":memory:")
        self.addCleanup(cn.Close)
        rs = cn.Execute("Select 1 As One")
        for obj, cls_name in [(db, "FormMembers"), (cn, "ConnectionMembers"),
                              (rs, "RecordsetMembers"), (rs.Fields, "FieldsMembers")]:
            for name, nodes in functions(classes[cls_name]).items():
                if name.startswith("__") or decorators(nodes[0]):
                    continue
                with self.subTest(f"{cls_name}.{name}"):
                    signature = inspect.signature(getattr(obj, name))
                    args = nodes[0].args
                    self.assertEqual(list(signature.parameters),
                                     [a.arg for a in args.args[1:]])
                    defaults = [p.default for p in signature.parameters.values()
                                if p.default is not inspect.Parameter.empty]
                    self.assertEqual(defaults, [default_value(d) for d in args.defaults])
        self.assertEqual(str(inspect.signature(db.Move)), "(lMoveTarget: int) -> bool")
        self.assertEqual(str(inspect.signature(db.RecoverRS)),
                         "(sWhereClause: str = '', sOrderClause: str = '', ShowToFront: bool = True)"
                         " -> bool")

    def test_the_native_stub_names_what_the_module_has(self):
        path = os.path.join(os.path.dirname(sqldb.__file__), "_native.pyi")
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read())
        stubbed = {node.name for node in tree.body
                   if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
        self.assertEqual(stubbed, {n for n in dir(_native) if not n.startswith("__")})
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(sqldb.__file__), "py.typed")))


def find_mypy():
    """A command that runs mypy: this interpreter's, Debian's python3's
    (python3-mypy), or a mypy on the path."""
    for python in dict.fromkeys([sys.executable, "/usr/bin/python3"]):
        if os.path.exists(python) and subprocess.run(
                [python, "-c", "import mypy"], capture_output=True).returncode == 0:
            return [python, "-m", "mypy"]
    return [shutil.which("mypy")] if shutil.which("mypy") else None


@unittest.skipUnless(find_mypy(), "mypy is not installed (Debian: python3-mypy)")
class TypeChecker(unittest.TestCase):
    """What an editor's type checker makes of a script, through the stubs."""

    RIGHT = """\
        import sqldb

        with sqldb.connect("shop.db") as cn:
            db = sqldb.clsSQLDB(TableName="Customer", IDName="CustNo", raise_refused=True)
            opened: bool = db.OpenRSObj(cn)
            count: int = db.GetRSCount()
            message: str = db.GetErrMsg
            name = db.GetRSObj.Fields("Name").Value
            size: int = db.GetRSObj.Fields["Name"].DefinedSize
            for field in db.GetRSObj.Fields:
                print(field.Name, field.Value)
            for row in cn.Execute("Select * From Customer"):
                print(row["Name"])
            for form in db.rows():
                print(form.GetRSPosition(), len(form))
            box = sqldb.MakeTextBox("txtName")
            box.Text = "x"
            db.RelativeObj("Name", box, 1)
            db.RecoverRS(sOrderClause="Name")
            position = sqldb.Ref(1)
            db.GetFieldNumber(position)
            print(sqldb.__version__, cn.Errors(0).Description)
        """
    WRONG = [  # (a line, the error code mypy gives it)
        ("count: int = db.GetRSCount", "assignment"),   # a method, not called
        ("message = db.GetErrMsg()", "operator"),       # a property, called
        ("db.Moove(-1)", "attr-defined"),
        ('db.Move("next")', "arg-type"),
        ("db.Move()", "call-arg"),
        ("db.GetRSObj.Fields.Nope", "attr-defined"),
    ]

    def test_tells_properties_from_methods(self):
        folder = tempfile.mkdtemp(prefix="sqldb-mypy-")
        self.addCleanup(shutil.rmtree, folder)
        right = os.path.join(folder, "right.py")
        wrong = os.path.join(folder, "wrong.py")
        with open(right, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(self.RIGHT))
        with open(wrong, "w", encoding="utf-8") as f:
            f.write("import sqldb\ndb = sqldb.clsSQLDB()\n")
            f.write("".join(line + "\n" for line, _ in self.WRONG))
        run = subprocess.run(
            find_mypy() + ["--no-incremental", "--cache-dir", os.devnull, "--show-error-codes",
                           "--no-error-summary", right, wrong],
            cwd=folder, capture_output=True, text=True, timeout=300,
            env=dict(os.environ, MYPYPATH=os.path.dirname(os.path.dirname(sqldb.__file__))))
        errors = {}
        for line in run.stdout.splitlines():
            found = re.match(r"(.*?):(\d+): error: (.*)", line)
            if found:
                key = (os.path.basename(found.group(1)), int(found.group(2)))
                errors.setdefault(key, []).append(found.group(3))
        self.assertEqual([k for k in errors if k[0] == "right.py"], [], run.stdout)
        for i, (line, code) in enumerate(self.WRONG, start=3):
            with self.subTest(line):
                found = errors.get(("wrong.py", i), [])
                self.assertTrue(any(f"[{code}]" in e for e in found), (found, run.stdout))


if __name__ == "__main__":
    unittest.main()
