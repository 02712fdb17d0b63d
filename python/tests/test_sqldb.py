"""The Python module: a typical form on SQLite and PostgreSQL, values both
ways, failures, by-reference arguments, the dispatch table and the console.

Run with the module on the path: PYTHONPATH=<build>/python python3 -m unittest.
PostgreSQL runs when SQLDB_TEST_PG_ODBC holds an ODBC connection string.
"""

import datetime
import decimal
import subprocess
import sys
import unittest

import sqldb
from helpers import CUSTOMER, SqliteDatabase, backends


class FormRoad(unittest.TestCase):
    """The road of a typical form, as the C++ host walks it."""

    def walk(self, make):
        database = make()
        self.addCleanup(database.close)
        cn = sqldb.Connection.Open(database.connection_string)
        self.addCleanup(cn.Close)
        cn.Execute(CUSTOMER)
        for i in range(1, 6):
            cn.Execute(f"INSERT INTO Customer VALUES('C{i:02}','客戶{i}',{i},'2024-01-{i:02}')")

        db = sqldb.clsSQLDB()
        db.TableName = "Customer"
        db.IDName = ["CustNo"]
        db.OrderClause = "CustNo"
        self.assertIs(db.OpenRSObj(cn), True, db.GetErrMsg)
        self.assertIs(db.IsDataChanged, True)
        key, name, qty = (sqldb.MakeTextBox(n) for n in ("txtCustNo", "txtName", "txtQty"))
        self.assertTrue(db.RelativeObj("CustNo", key, 1))
        self.assertTrue(db.RelativeObj("Name", name, 1))
        self.assertTrue(db.RelativeObj("Qty", qty, 0))
        self.assertEqual(db.GetProperty(name), 1)
        self.assertEqual(name.MaxLength, 20)
        self.assertTrue(db.Show())
        self.assertEqual(name.Text, "客戶1")
        self.assertTrue(db.GetAllID())
        self.assertEqual(db.GetRSCount(), 5)

        self.assertTrue(db.Move(-1))
        self.assertTrue(db.Show())
        self.assertEqual((key.Text, db.GetRSPosition(), db.Value("Qty")), ("C02", 2, 2))
        self.assertTrue(db.Move(-2))
        self.assertIs(db.Move(-1), False)
        self.assertEqual((db.GetErrNo, db.GetErrMsg), (0, "這是最後一筆記錄,無法再退後了!"))
        self.assertTrue(db.MoveTo(2))
        self.assertTrue(db.Show())

        # A binding the row cannot fill is blanked, the others still show
        # the row, and the host learns which field it was.
        extra = sqldb.MakeTextBox("txtExtra")
        extra.Text = "old"
        self.assertTrue(db.RelativeObj("Nowhere", extra, 1))
        self.assertTrue(db.RelativeObj("Name", sqldb.MakeTextBox("txtName2"), 1))
        self.assertIs(db.Show(), False)
        self.assertEqual((db.GetErrNo, db.GetErrMsg, db.GetErrField), (3265, "", "Nowhere"))
        self.assertEqual((extra.Text, name.Text), ("", "客戶3"))
        self.assertIs(db.OpenRSObj(cn), True, db.GetErrMsg)  # the bindings start again
        self.assertEqual(db.GetErrField, "")
        for field, box, kind in (("CustNo", key, 1), ("Name", name, 1), ("Qty", qty, 0)):
            self.assertTrue(db.RelativeObj(field, box, kind))
        self.assertTrue(db.GetAllID())
        self.assertTrue(db.MoveTo(2))
        self.assertTrue(db.Show())

        rs = db.GetRSObj
        self.assertEqual(rs.RecordCount, 1)
        self.assertEqual(rs.Fields("Name").Value, "客戶3")
        self.assertEqual(rs.Fields["name"].DefinedSize, 20)
        self.assertEqual([f.Name.lower() for f in rs.Fields], ["custno", "name", "qty", "since"])
        self.assertEqual(len(rs.Fields), 4)
        self.assertEqual(rs, db.GetRSObj)  # the very record set the object holds

        name.Text = "改名"
        self.assertTrue(db.Update(), db.GetErrMsg)
        check = cn.Execute("Select Name From Customer Where CustNo='C03'")
        self.assertEqual(check.Fields(0).Value, "改名")

        key.Text = "C02"
        self.assertIs(db.Add(), False)
        self.assertEqual(db.GetErrNo, -999)
        sqldb.TypeText(key, "C09")
        self.assertTrue(db.Add(), db.GetErrMsg)
        self.assertEqual(db.GetRSCount(), 6)
        self.assertEqual(db.Value("CustNo"), "C09")

        # Search, a statement of the host's, delete.
        self.assertTrue(db.Find("CustNo", "C04"), db.GetErrMsg)
        self.assertEqual(db.GetRSPosition(), 4)
        self.assertTrue(db.Execute("Update Customer Set Qty = 40 Where CustNo = 'C04'"))
        self.assertTrue(db.ReGetRecords())
        self.assertEqual(db.Value("Qty"), 40)
        self.assertTrue(db.Delete(), db.GetErrMsg)
        self.assertEqual(db.GetRSCount(), 5)
        self.assertTrue(db.SetDefaultValue(), db.GetErrMsg)
        self.assertTrue(db.ReAddItem(), db.GetErrMsg)

        # A statement the database refuses: the failure, then the provider records.
        with self.assertRaises(sqldb.Failure) as refused:
            cn.Execute("Select * From NoSuchTable")
        self.assertNotEqual(refused.exception.number, 0)
        self.assertGreaterEqual(cn.Errors.Count, 1)
        self.assertTrue(cn.Errors(0).Description)

        self.assertTrue(db.CloseDBObj())
        self.assertEqual(db.TableName, "")
        self.assertEqual(cn.State, 1)

    def test_road(self):
        for name, make in backends():
            with self.subTest(backend=name):
                self.walk(make)


class Values(unittest.TestCase):
    """Python values through a Variant and back, by a control that stores any value."""

    def test_round_trips(self):
        box = sqldb.MakeCustomControl("ctl")
        cases = [
            ("text", "中文 and lone \ud800 surrogate", str),
            ("int", 42, int),
            ("64-bit int", 2**40, int),
            ("float", 2.5, float),
            ("bool", True, bool),
            ("None is Null", None, type(None)),
            ("Decimal is Currency", decimal.Decimal("12.3456"), decimal.Decimal),
            ("datetime", datetime.datetime(2024, 1, 2, 3, 4, 5), datetime.datetime),
            ("list is an array", [1, "a", None], list),
        ]
        for what, value, kind in cases:
            with self.subTest(what):
                box.uservalue = value
                back = box.uservalue
                self.assertIsInstance(back, kind)
                self.assertEqual(back, value)
        box.uservalue = sqldb.Empty
        self.assertIs(box.uservalue, sqldb.Empty)
        self.assertIsNot(sqldb.Empty, None)
        self.assertFalse(sqldb.Empty)
        box.uservalue = datetime.date(2024, 5, 6)
        self.assertEqual(box.uservalue, datetime.datetime(2024, 5, 6))
        box.uservalue = decimal.Decimal("0.00005")  # four decimals, halves to even
        self.assertEqual(box.uservalue, decimal.Decimal("0.0000"))

    def test_values_without_a_variant_form(self):
        box = sqldb.MakeCustomControl("ctl")
        for what, value, number in [("int past 64 bits", 2**70, 6), ("a dict", {}, 13),
                                    ("a form object", sqldb.clsSQLDB(), 13)]:
            with self.subTest(what):
                with self.assertRaises(sqldb.Failure) as caught:
                    box.uservalue = value
                self.assertEqual(caught.exception.number, number)

    def test_text_keeps_every_code_unit(self):
        db = sqldb.clsSQLDB()
        for text in ["", "a", "中文", "\U0001F600", "\udc80x", "x\ud800"]:
            db.Tag = text
            self.assertEqual(db.Tag, text.strip(" "))
        self.assertEqual(db.LenC("中文ab"), 6)


class Failures(unittest.TestCase):
    def test_bad_calls(self):
        db = sqldb.clsSQLDB()
        cases = [
            ("unknown name", lambda: db.Moove(1), 438),
            ("get of a write-only property", lambda: db.IDName, 438),
            ("missing argument", lambda: db.Move(), 449),
            ("too many arguments", lambda: db.Move(1, 2), 450),
            ("text for a number", lambda: db.Move("next"), 13),
            ("overflow of an Integer", lambda: db.GetIDName(70000), 6),
            ("text for a connection", lambda: db.OpenRSObj("Data Source=x.db"), 13),
            ("unknown named argument", lambda: db.RecoverRS(sNoSuch=""), 448),
            ("argument given twice", lambda: db.RecoverRS("", sWhereClause=""), 450),
        ]
        for what, call, number in cases:
            with self.subTest(what):
                with self.assertRaises(sqldb.Failure) as caught:
                    call()
                self.assertEqual(caught.exception.number, number)
                self.assertEqual(caught.exception.source, "sqldb.Dispatch")
                self.assertTrue(caught.exception.description)
        self.assertEqual((db.GetErrNo, db.GetErrMsg), (0, ""))

    def test_unknown_names_are_attribute_errors(self):
        db = sqldb.clsSQLDB()
        self.assertFalse(hasattr(db, "Nope"))
        self.assertEqual(getattr(db, "Nope", "default"), "default")
        with self.assertRaises(sqldb.MemberNotFound):
            db.Nope = 1
        self.assertTrue(hasattr(db, "GetErrNo"))
        box = sqldb.MakeTextBox("txt")
        self.assertFalse(hasattr(box, "Nope"))

    def test_unguarded_failure_reaches_the_caller(self):
        db = sqldb.clsSQLDB()
        db.IDName = ["A", "B"]
        self.assertEqual(db.GetIDName(1), "B")
        self.assertEqual(db.GetIDName(), "A")
        with self.assertRaises(sqldb.Failure) as caught:
            db.GetIDName(-1)
        self.assertEqual((caught.exception.number, caught.exception.source,
                          caught.exception.description), (9, "sqldb.Variant", "Subscript out of range"))
        with self.assertRaises(sqldb.Failure) as caught:
            db.MoveTo(0)
        self.assertEqual(caught.exception.number, 91)  # no key list yet
        self.assertEqual((db.GetErrNo, db.GetErrMsg), (0, ""))


class Members(unittest.TestCase):
    def test_by_reference_arguments_write_back_into_a_ref(self):
        db = sqldb.clsSQLDB()
        field = sqldb.Ref(12)
        self.assertEqual(db.GetFieldNumber(field), 0)
        self.assertEqual(field.value, "12")  # a field name argument is written back as text
        plain = 12
        db.GetFieldNumber(plain)
        self.assertEqual(plain, 12)
        box = sqldb.MakeTextBox("txt")
        control = sqldb.Ref(box)
        self.assertEqual(db.GetProperty(control), -1)
        self.assertEqual(control.value, box)
        position = sqldb.Ref(3)
        with self.assertRaises(sqldb.Failure):
            db.GetFieldName(position)  # no current row
        self.assertEqual(position.value, 3)

    def test_a_python_subclass_keeps_its_own_attributes(self):
        class CustomerForm(sqldb.clsSQLDB):
            def configure(self):
                self.TableName = "Customer"
                self.note = "mine"
                return self.TableName

        form = CustomerForm()
        self.assertEqual(form.configure(), "Customer")
        self.assertEqual(form.note, "mine")
        with self.assertRaises(sqldb.MemberNotFound):
            sqldb.clsSQLDB().note = "x"

    def test_optional_and_named_arguments(self):
        db = sqldb.clsSQLDB()
        db.IDName = ["A", "B"]
        self.assertEqual(db.GetIDName(Index=1), "B")
        self.assertEqual(db.getidname(), "A")  # names match without regard to case

    def test_table_docstrings_and_listing(self):
        db = sqldb.clsSQLDB()
        entries = sqldb.class_members()
        names = {e["name"] for e in entries}
        # Every member of the table, and the Python layer's own names.
        self.assertEqual(set(dir(db)), names | {"rows", "raise_refused"})
        self.assertIn("Move", names)
        open_entry = next(e for e in entries if e["name"] == "OpenRSObj")
        self.assertEqual(open_entry["id"], 34)
        self.assertEqual([(p["name"], p["byref"], p.get("default")) for p in open_entry["parameters"]],
                         [("cnSrc", True, None), ("sRecordsrc", False, ""), ("iRecordType", False, -1)])
        self.assertIn("Move(lMoveTarget As Long) As Boolean", db.Move.__doc__)
        self.assertIn("  31 method  Move(", sqldb.clsSQLDB.__doc__)
        self.assertIn("OpenRSObj(ByRef cnSrc As Connection", sqldb.describe(db))
        for entry in entries:  # every entry resolves by name
            if entry["kind"] == "method":
                self.assertIsInstance(getattr(db, entry["name"]), sqldb.Member)

    def test_controls_by_member_name(self):
        lst = sqldb.MakeListBox("lstArea")
        lst.AddItem("N")
        lst.AddItem("S")
        self.assertEqual((lst.ListCount, lst.List(1)), (2, "S"))
        lst.ListIndex = 1
        self.assertEqual((lst(), lst.Text), ("S", "S"))
        group = sqldb.OptionGroup("optArea")
        first, second = sqldb.MakeOptionButton(group, 0), sqldb.MakeOptionButton(group, 1)
        second.Value = True
        self.assertEqual((first.Value, second.Value), (False, True))
        check = sqldb.MakeCheckBox("chk")
        with self.assertRaises(sqldb.Failure) as caught:
            check.Value = 7
        self.assertEqual(caught.exception.number, 380)


class Console(unittest.TestCase):
    def test_drives_a_form_through_a_pipe(self):
        database = SqliteDatabase()
        self.addCleanup(database.close)
        cn = sqldb.Connection.Open(database.connection_string)
        cn.Execute(CUSTOMER)
        cn.Execute("INSERT INTO Customer VALUES('C01','甲',1,'2024-01-01'),('C02','乙',2,'2024-01-02')")
        cn.Close()
        script = "db.Move(-1)\ndb.Show()\nform()\ndb.Move(-1)\ndb.GetIDName(-1)\n"
        run = subprocess.run([sys.executable, "-m", "sqldb", database.path, "--table", "Customer",
                              "--key", "CustNo"], input=script, capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        out = run.stdout
        self.assertIn("Form on Customer: 2 rows.", out)
        self.assertIn("Name   : 乙", out)
        self.assertIn("GetErrMsg '這是最後一筆記錄,無法再退後了!'", out)
        self.assertIn("Failure 9 (sqldb.Variant): Subscript out of range", out)
        members = subprocess.run([sys.executable, "-m", "sqldb", "--members"], capture_output=True,
                                 text=True, timeout=60)
        self.assertIn("  34 method  OpenRSObj(", members.stdout)

    def test_the_boxes_follow_every_move(self):
        database = SqliteDatabase()
        self.addCleanup(database.close)
        cn = sqldb.connect(database.path)
        cn.Execute(CUSTOMER)
        cn.Execute("INSERT INTO Customer VALUES('C01','甲',1,'2024-01-01'),('C02','乙',2,'2024-01-02'),"
                   "('C03','丙',3,'2024-01-03')")
        cn.Close()
        script = ("db.Move(-2)\n"                     # to the last row, without Show
                  "controls['Name'].Text = '改'\n"
                  "db.Update()\n"                     # saves the row the boxes show
                  "controls['CustNo'].Text = 'C01'\n"
                  "db.Update()\n"                     # refused: the key is taken
                  "db.Move(-3)\n")
        run = subprocess.run([sys.executable, "-m", "sqldb", database.path, "--table", "Customer",
                              "--key", "CustNo"], input=script, capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        out = run.stdout
        self.assertIn("the boxes show row 3:\n  CustNo : C03\n  Name   : 丙", out)
        self.assertIn("GetErrNo -999", out)
        self.assertIn("the boxes hold changes not saved: CustNo", out)
        self.assertIn("the boxes show row 2:\n  CustNo : C02\n  Name   : 乙", out)
        cn = sqldb.connect(database.path)
        self.addCleanup(cn.Close)
        names = {row["CustNo"]: row["Name"] for row in cn.Execute("Select CustNo, Name From Customer")}
        self.assertEqual(names, {"C01": "甲", "C02": "乙", "C03": "改"})


if __name__ == "__main__":
    unittest.main()
